// The second part of the configuration host: the element groups of a product and the list files.
#pragma once

class IXmlConfigParse;

// Reads the NV items, chips, transceivers, partitions and extension table of the loaded product
// "FWB_HostAlpha" by their offsets.
void check_config_groups(IXmlConfigParse *parser);
// Reads a project list and a preload list into arrays of this host through slots 11 and 10.
void check_list_files(IXmlConfigParse *parser);
