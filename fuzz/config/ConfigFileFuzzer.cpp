// Loads arbitrary bytes as a configuration file (single-file mode, twice, so the second load
// replaces every product), then as a project list and a preload list; queries everything the host
// can reach, reading every byte of every record and list, and releases the parser.
#include "XmlConfigParse.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string g_path;
std::basic_string<QVN_WCHAR> g_hostPath;
volatile uint8_t g_sink;

// Every reachable byte is read, so a read past an allocation shows.
void Touch(const void* data, size_t size)
{
    if (!data || !size)
        return;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    uint8_t sum = 0;
    for (size_t i = 0; i < size; ++i)
        sum = static_cast<uint8_t>(sum + p[i]);
    g_sink = sum;
}

void Require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

bool AllZero(const void* data, size_t size)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i)
        if (p[i])
            return false;
    return true;
}

// A count and the array beside it agree: 0 with null, a positive count with an array.
template <class T>
void Array(const T* list, int32_t count)
{
    Require(count >= 0);
    Require((count == 0) == (list == nullptr));
    Touch(list, sizeof(T) * static_cast<size_t>(count));
}

template <size_t N>
void Terminated(const QVN_WCHAR (&field)[N])
{
    bool zero = false;
    for (QVN_WCHAR unit : field)
        zero = zero || unit == 0;
    Require(zero);
}

void PointerList(const POINTER_LIST* list, void (*each)(const void*))
{
    if (!list)
        return;
    Touch(list, sizeof(*list));
    Require(list->First < list->Last && list->Last <= list->End);
    for (void* const* slot = list->First; slot != list->Last; ++slot) {
        Require(*slot != nullptr);
        each(*slot);
    }
}

void Product(const PRODUCT_INFO_T* p)
{
    Touch(p, sizeof(*p));
    Terminated(p->ProductName);
    Terminated(p->ProductComment);
    Array(p->FileList, p->FileCount);
    for (int32_t i = 0; i < p->FileCount; ++i)
        Require(p->FileList[i].BlockCount >= 0 && p->FileList[i].BlockCount <= 5);
    Array(p->NvItemList, p->NvItemCount);
    for (int32_t i = 0; i < p->NvItemCount; ++i) {
        const NV_ITEM& item = p->NvItemList[i];
        Terminated(item.Name);
        Terminated(item.Scene);
        Require(item.FlagCount >= 0 && item.FlagCount <= 5);
        Require(item.FlagCount == 0 || item.Use == 1);
        for (int32_t f = 0; f < 5; ++f) {
            Terminated(item.Flags[f].Name);
            if (f >= item.FlagCount)
                Require(item.Flags[f].Name[0] == 0 && item.Flags[f].Check == 0);
        }
    }
    PointerList(p->SpecialStringList, [](const void* record) {
        const SSTRING* s = static_cast<const SSTRING*>(record);
        Touch(s, sizeof(*s));
        Terminated(s->Name);
        Terminated(s->Content);
        Terminated(s->Included);
        PointerList(s->LinkedFileList, [](const void* file) {
            Touch(file, sizeof(LINKED_FILE));
            Terminated(static_cast<const LINKED_FILE*>(file)->ID);
        });
    });
    Array(p->ChipList, p->ChipCount);
    Array(p->TransceiverList, p->TransceiverCount);
    for (int32_t i = 0; i < p->ChipCount; ++i)
        Terminated(p->ChipList[i].Name);
    for (int32_t i = 0; i < p->TransceiverCount; ++i)
        Terminated(p->TransceiverList[i].Name);
    Require(p->ChipCount == 0 || p->ChipsEnable != 0);
    Require(p->TransceiverCount == 0 || p->RFEnable != 0);
    Require(p->NvItemCount == 0 || p->NVBackup != 0);
    Array(p->PartitionList, p->PartitionCount);
    for (int32_t i = 0; i < p->PartitionCount; ++i)
        Terminated(p->PartitionList[i].ID);
    Array(p->ExtHeaderList, p->ExtTableCount);
    Array(p->ExtDataList, p->ExtTableCount);
    uint32_t bytes = 0;
    for (int32_t i = 0; i < p->ExtTableCount; ++i) {
        const EXT_DATA& data = p->ExtDataList[i];
        Require(data.DataBytes % sizeof(EXT_PARTITION) == 0);
        int32_t parts = static_cast<int32_t>(data.DataBytes / sizeof(EXT_PARTITION));
        Array(data.PartitionList, parts);
        for (int32_t k = 0; k < parts; ++k) {
            Terminated(data.PartitionList[k].ID);
            Terminated(data.PartitionList[k].ID2);
        }
        bytes += data.DataBytes;
        const EXT_HEADER& header = p->ExtHeaderList[i];
        if (i > 0)
            Require(AllZero(&header, sizeof(header)) && data.DataBytes == 0);
        else
            Require((header.HeaderSize == 16 || AllZero(&header, sizeof(header))) &&
                    header.DataBytes == data.DataBytes);
    }
    Require(bytes == p->ExtTableBytes);
}

void QueryEverything(CXmlConfigParse& parser)
{
    int32_t count = parser.GetProductCount();
    Require(count >= 0);
    for (uint32_t size : {0u, 7u, 4096u}) {
        std::vector<QVN_WCHAR> buffer(size ? size : 1, 0x7777);
        uint32_t length = 0;
        parser.GetProductNameList(buffer.data(), size, &length);
        if (size == 0)
            Require(buffer[0] == 0x7777);
    }
    for (const auto& entry : parser.ProductMap) {
        std::basic_string<QVN_WCHAR> name(entry.first.begin(), entry.first.end());
        const PRODUCT_INFO_T* product = parser.GetProductInfo(name.c_str());
        Require(product == entry.second);
        Product(product);
        const QVN_WCHAR* file = parser.GetProductConfigFile(name.c_str());
        Require(file != nullptr);
    }
    int32_t n = -1;
    const COMPARE_ITEM* compare = parser.GetCompareList(&n);
    Array(compare, n);
    const uint8_t* bytes = parser.GetEmmcSignature(&n);
    Array(bytes, n);
    bytes = parser.GetUfsSignature(&n);
    Array(bytes, n);
    bytes = parser.GetBuildTime(&n);
    Array(bytes, n);
}

// What the host leaves in its list array before a call. No text of a file can hold the unit
// 0xA5A5 (files are widened from a single-byte code page), so a unit of it was never written.
const uint8_t kHostByte = 0xA5;
const QVN_WCHAR kHostUnit = 0xA5A5;

bool Untouched(const void* data, size_t size)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i)
        if (p[i] != kHostByte)
            return false;
    return true;
}

// A field the reader filled: a non-empty text, its zero, and the host's units after the zero.
template <size_t N>
void Filled(const QVN_WCHAR (&field)[N])
{
    size_t zero = 0;
    while (zero < N && field[zero] != 0)
        ++zero;
    Require(zero > 0 && zero < N);
    for (size_t i = zero + 1; i < N; ++i)
        Require(field[i] == kHostUnit);
}

// A field the reader fills only from a non-empty attribute: filled, or untouched.
template <size_t N>
void FilledOrUntouched(const QVN_WCHAR (&field)[N])
{
    if (!Untouched(field, sizeof(field)))
        Filled(field);
}

void CheckEntry(const PROJECT_INFO& e)
{
    Require(Untouched(e.Reserved, sizeof(e.Reserved)));
    FilledOrUntouched(e.DisplayText);
    Filled(e.Project);
    Filled(e.Base);
    Filled(e.FileID);
}

void CheckEntry(const PRELOAD_INFO& e)
{
    Require(Untouched(e.Reserved, sizeof(e.Reserved)));
    Filled(e.Base);
    Filled(e.CountryID);
    FilledOrUntouched(e.CountryName);
    Filled(e.FileID);
}

// The host's array has exactly max entries, so a write past it shows. The reader fills the first
// count entries, and only their named fields; a failed call touches nothing.
template <class Entry, class Load>
void List(Load load, int32_t max)
{
    std::unique_ptr<Entry[]> entries(new Entry[static_cast<size_t>(max)]);
    std::memset(static_cast<void*>(entries.get()), kHostByte, sizeof(Entry) * static_cast<size_t>(max));
    int32_t count = -1;
    if (load(entries.get(), max, &count)) {
        Require(count >= 0 && count <= max);
    } else {
        Require(count == -1);
        count = 0;
    }
    for (int32_t i = 0; i < count; ++i)
        CheckEntry(entries[i]);
    Require(Untouched(entries.get() + count, sizeof(Entry) * static_cast<size_t>(max - count)));
}

std::string g_directory;

void RemoveInput()
{
    unlink(g_path.c_str());
    rmdir(g_directory.c_str());
}

}  // namespace

// One input file per process in a directory of its own, removed when the process ends.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char pattern[] = "/tmp/qvn_config_fuzz_XXXXXX";
    if (!mkdtemp(pattern))
        std::abort();
    g_directory = pattern;
    g_path = g_directory + "/input.xml";
    g_hostPath.assign(g_path.begin(), g_path.end());
    std::atexit(RemoveInput);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* file = std::fopen(g_path.c_str(), "wb");
    if (!file)
        std::abort();
    if (size)
        std::fwrite(data, 1, size, file);
    std::fclose(file);

    CXmlConfigParse* parser = new CXmlConfigParse();
    parser->LoadConfig(g_hostPath.c_str(), 0);
    QueryEverything(*parser);
    parser->LoadConfig(g_hostPath.c_str(), 0);
    QueryEverything(*parser);

    for (int32_t max : {0, 3, 64}) {
        List<PROJECT_INFO>([&](PROJECT_INFO* e, int32_t m, int32_t* c) {
            return parser->LoadProjectList(g_hostPath.c_str(), e, m, c);
        }, max);
        List<PRELOAD_INFO>([&](PRELOAD_INFO* e, int32_t m, int32_t* c) {
            return parser->LoadPreloadList(g_hostPath.c_str(), e, m, c);
        }, max);
    }
    QueryEverything(*parser);
    parser->Release();
    return 0;
}
