// Everything a host needs from QVNFrame.dll in one include: the two interfaces and their factory
// functions (CreateQVNFramework, CreateXmlConfigParse), the property ids and result codes, every
// record exchanged by layout, and the interfaces the host implements (IKtLog, IQVOprObserver).
// Where to read: IQVNFramework.h (a download: results, threads, paths, properties), IKtLog.h and
// IQVOprObserver.h (what the host implements and when it is called), QVNFTypes.h (the image and
// boot-mode records), IXmlConfigParse.h, ProductInfo.h and ListFiles.h (the configuration).
#pragma once

#include "QVNFBase.h"
#include "QVNFTypes.h"
#include "IKtLog.h"
#include "IQVOprObserver.h"
#include "IBootModeObject.h"
#include "IQVNFramework.h"
#include "ProductInfo.h"
#include "ListFiles.h"
#include "IXmlConfigParse.h"
