// Prints what a product record holds beside its files: settings, NV backup, chips, transceivers,
// special strings, partitions and the extension table.
#pragma once

#include "ProductInfo.h"

namespace host {

void ShowProductDetails(const PRODUCT_INFO_T& product);

}  // namespace host
