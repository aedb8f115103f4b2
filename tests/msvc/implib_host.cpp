// An MSVC-ABI program linked against QVNFrame.lib, the import library made for Microsoft's tools,
// using the two factories exactly as the public headers declare them: the loader resolves both
// names, and each object they make answers through its slots and is released.
#include "msvc_rt.h"

#include "IQVNFramework.h"
#include "IXmlConfigParse.h"

int host_main()
{
    BootModeCreateParam param = {};
    IQVNFramework *fw = nullptr;
    rt::check_int("CreateQVNFramework through QVNFrame.lib", CreateQVNFramework(&fw, &param) != 0, 1);
    if (fw) {
        void *out = nullptr;
        rt::check_int("QVNF_GetProperty(QVNF_NAND_REPARTION_FLAG)", fw->QVNF_GetProperty(QVNF_NAND_REPARTION_FLAG, &out), 0);
        rt::check_int("QVNF_NAND_REPARTION_FLAG of a fresh object", out ? *static_cast<int32_t *>(out) : -1, 1);
        rt::check_int("QVNF_Release", fw->QVNF_Release(), 0);
    }

    IXmlConfigParse *parser = nullptr;
    rt::check_int("CreateXmlConfigParse through QVNFrame.lib", CreateXmlConfigParse(&parser) != 0, 1);
    if (parser) {
        rt::check_int("GetProductCount of a fresh parser", parser->GetProductCount(), 0);
        parser->Release();
    }
    return 0;
}
