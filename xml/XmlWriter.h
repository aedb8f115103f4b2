// The XML writer: a tree back to markup, and the text content of a tree.
#pragma once

#include <stdint.h>

#include "XmlEntity.h"
#include "XmlNode.h"

// Output settings.
struct _tagXMLWriteOptions {
  bool NewLine;                        // every node on a new line ("\r\n"), TabDepth tabs deep
  bool UseEntities;                    // encode element text and attribute values (with EntityTable)
  char QuoteChar;                      // written around every attribute value
  const XMLEntityTable* EntityTable;   // not owned; null means no encoding
  int32_t TabDepth;                    // current depth; WriteMarkup leaves it as it found it
};

// NewLine on, UseEntities on, '"', DefaultXMLEntityTable, depth 0: constant from program start.
// CollectText uses it for the children of an element.
extern _tagXMLWriteOptions DefaultXMLWriteOptions;
