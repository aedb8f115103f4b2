// The parts of the MSVC-ABI host, each driving one factory of QVNFrame.dll.
#pragma once

#include "msvc_rt.h"

void run_framework_host(HMODULE dll);
void run_config_host(HMODULE dll);
