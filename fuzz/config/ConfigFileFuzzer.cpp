// Loads arbitrary configuration files from a directory held in memory: a directory-mode load of
// the main file with its siblings (different times, names that the search keeps or skips, a
// sub-directory), then a single-file load of each file read, whose products and records must agree
// with the directory load where the loading rules say they do; then the main file again in
// single-file mode (every product replaced) and as a project list and a preload list. Everything the
// host can reach is queried, every byte of every record and list read, and the parsers released.
//
// Input: byte 0 gives the number of siblings (byte 0 % 5) and the size of the host's list arrays
// (0, 3 or 64 entries by byte 0 / 5 % 3), then one byte per sibling (bits 0-2 its name,
// bits 3-7 its write time, 0 for none); the rest is the main file and the siblings' contents, in
// that order, each ended by a zero byte (a file's text ends at its first zero anyway).
#include "XmlConfigParse.h"

#include "FileSystem.h"
#include "MemoryFileSystem.h"
#include "Numbers.h"
#include "XmlParser.h"
#include "XmlText.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

volatile uint8_t g_sink;

// Every reachable byte is read, so a read past an allocation shows: memcpy checks its whole range
// under the sanitizer at once, where a loop over the bytes would cost a coverage probe per byte.
void Touch(const void* data, size_t size)
{
    if (!data || !size)
        return;
    static uint8_t sink[4096];
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (size_t at = 0; at < size; at += sizeof sink)
        std::memcpy(sink, p + at, std::min(sizeof sink, size - at));
    g_sink = sink[0];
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

// ---- the directory load against single-file loads

using Text = std::u16string;

const Text kDirectory = u"\\fuzz";
const Text kMainName = u"QVNConfig.xml";
const Text kMainPath = kDirectory + u"\\" + kMainName;

// Sibling names by the low three bits of their byte: three that the search keeps, four that it
// skips (the schema, the error-code file and the main file, in other letter cases, and a name that
// matches "*.xml" only through its short form), and a sub-directory, which cannot be read.
struct SiblingName {
    const char16_t* name;
    bool kept;
    bool directory;
};
const SiblingName kSiblingNames[8] = {
    {u"a.xml", true, false},
    {u"B.XML", true, false},
    {u"c.xml", true, false},
    {u"qvnconfigschema.XML", false, false},
    {u"ErrorCodeInfo.xml", false, false},
    {u"qvnconfig.XML", false, false},
    {u"d.xmlx", false, false},
    {u"sub.xml", true, true},
};

// The registration key of single-file mode: the name without leading white space, after "FWB_".
Text SingleFileKey(const Text& name)
{
    size_t first = 0;
    while (first < name.size() && IsWideSpace(name[first]))
        ++first;
    return u"FWB_" + name.substr(first);
}

// The "Product" elements of a file with a non-empty name, in order: name and enable value.
struct RawProduct {
    Text name;
    int32_t enable;
};

// Reads the file as the loader reads it; nothing when it does not load or has no "ProductList".
// `ownName` tells whether its root element names itself: a root written "<>" keeps the name of
// the tree parsed before it, so in directory mode it reads as it does not alone.
std::vector<RawProduct> RawProducts(const std::string& bytes, bool& ownName)
{
    std::vector<RawProduct> out;
    const Text text = qvn::config::os::WidenAnsi(bytes);
    _tagXMLParseContext context = MakeDefaultXMLParseContext();
    _tagXMLNode root;
    const char16_t* end = root.ParseElement(text.c_str(), &context);
    ownName = !root.Name.empty();
    if (!end || !*end)
        return out;
    const _tagXMLNode* list = root.FindChild(u"ProductList");
    if (!list)
        return out;
    for (const _tagXMLNode* product : list->ChildrenNamed(u"Product")) {
        const char16_t* name = product->AttributeValue(u"name");
        if (!name || !*name)
            continue;
        int32_t enable = 1;
        const char16_t* value = product->AttributeValue(u"enable");
        if (value)
            qvn::config::ScanInt(value, enable);
        out.push_back({name, enable});
    }
    return out;
}

void Append(std::string& out, const void* data, size_t size)
{
    if (size)
        out.append(static_cast<const char*>(data), size);
}

// Everything a record holds, its lists followed through their pointers; the name left out.
std::string Contents(const PRODUCT_INFO_T* p)
{
    PRODUCT_INFO_T copy;
    std::memcpy(static_cast<void*>(&copy), p, sizeof copy);
    std::memset(copy.ProductName, 0, sizeof copy.ProductName);
    copy.FileList = nullptr;
    copy.NvItemList = nullptr;
    copy.SpecialStringList = nullptr;
    copy.ChipList = nullptr;
    copy.PartitionList = nullptr;
    copy.ExtHeaderList = nullptr;
    copy.ExtDataList = nullptr;
    copy.TransceiverList = nullptr;
    std::string out;
    Append(out, &copy, sizeof copy);
    Append(out, p->FileList, sizeof(FILE_INFO) * static_cast<size_t>(p->FileCount));
    Append(out, p->NvItemList, sizeof(NV_ITEM) * static_cast<size_t>(p->NvItemCount));
    if (p->SpecialStringList) {
        for (void* const* slot = p->SpecialStringList->First; slot != p->SpecialStringList->Last; ++slot) {
            const SSTRING* string = static_cast<const SSTRING*>(*slot);
            Append(out, string, offsetof(SSTRING, LinkedFileList));
            if (string->LinkedFileList)
                for (void* const* f = string->LinkedFileList->First; f != string->LinkedFileList->Last; ++f)
                    Append(out, *f, sizeof(LINKED_FILE));
            out += '|';
        }
    }
    Append(out, p->ChipList, sizeof(CHIP_ITEM) * static_cast<size_t>(p->ChipCount));
    Append(out, p->PartitionList, sizeof(PARTITION_INFO) * static_cast<size_t>(p->PartitionCount));
    Append(out, p->ExtHeaderList, sizeof(EXT_HEADER) * static_cast<size_t>(p->ExtTableCount));
    for (int32_t i = 0; i < p->ExtTableCount; ++i) {
        Append(out, &p->ExtDataList[i].DataBytes, sizeof(uint32_t));
        Append(out, p->ExtDataList[i].PartitionList, p->ExtDataList[i].DataBytes);
    }
    Append(out, p->TransceiverList, sizeof(CHIP_ITEM) * static_cast<size_t>(p->TransceiverCount));
    return out;
}

// A file of the directory as a single-file load sees it.
struct SingleLoad {
    Text path;
    std::vector<RawProduct> raw;
    CXmlConfigParse* parser = nullptr;
    int32_t result = 0;
    int32_t reached = 0;  // "Product" elements with a name that the load read (an early end stops it)
    bool ownName = true;  // read alone as in the directory load (see RawProducts)
};

// Compares the directory load with the single-file loads of the files it read, in its order.
void CompareWithSingleFiles(CXmlConfigParse& directory, int32_t result, const std::vector<SingleLoad>& files)
{
    std::unordered_map<Text, size_t> fileIndex;
    for (size_t i = 0; i < files.size(); ++i)
        fileIndex[files[i].path] = i;
    for (const auto& entry : directory.ProductMap) {
        const Text& name = entry.first;
        const QVN_WCHAR* file = directory.GetProductConfigFile(name.c_str());
        Require(file != nullptr);
        auto at = fileIndex.find(file);
        Require(at != fileIndex.end());  // only a file that the search keeps registers products
        const SingleLoad& from = files[at->second];
        if (!from.ownName)
            continue;  // its single-file load reads another tree

        // Its first "Product" of the name decided, and was enabled.
        const RawProduct* first = nullptr;
        int32_t sameKey = 0;
        for (const RawProduct& raw : from.raw) {
            if (!first && raw.name == name)
                first = &raw;
            sameKey += SingleFileKey(raw.name) == SingleFileKey(name);
        }
        Require(first != nullptr && first->enable != 0);

        // No file read before it reached a "Product" of the name, which would have decided.
        for (size_t g = 0; g < at->second; ++g) {
            if (files[g].result == 0 || !files[g].ownName)
                continue;
            for (int32_t k = 0; k < files[g].reached && k < static_cast<int32_t>(files[g].raw.size()); ++k)
                Require(files[g].raw[k].name != name);
        }

        // Where the file holds one product of the key, its single-file record is the same one.
        if (sameKey == 1) {
            auto single = from.parser->ProductMap.find(SingleFileKey(name));
            if (single != from.parser->ProductMap.end()) {
                Require(Contents(single->second) == Contents(entry.second));
                Require(Text(from.parser->GetProductConfigFile(single->first.c_str())) == from.path);
            }
        }
    }
    // After a whole load, the product list holds what the main file registered itself.
    if (result) {
        size_t fromMain = 0;
        for (const auto& entry : directory.ConfigFileMap)
            fromMain += entry.second == kMainPath && directory.ProductMap.count(entry.first);
        Require(directory.ProductNames.size() == fromMain);
        for (const Text& listed : directory.ProductNames)
            Require(directory.ConfigFileMap[listed] == kMainPath);
    }
}

// Lays out the directory from the input; returns the paths the directory load must read, in order.
std::vector<Text> LayOut(const uint8_t* data, size_t size)
{
    qvn_fuzz::MemoryDirectory& files = qvn_fuzz::Files();
    files = qvn_fuzz::MemoryDirectory();
    files.Path = kDirectory;
    size_t siblings = size ? data[0] % 5 : 0;
    size_t at = 1;
    std::vector<uint8_t> codes;
    for (size_t i = 0; i < siblings; ++i)
        codes.push_back(at < size ? data[at++] : 0);
    std::vector<std::string> contents;
    while (contents.size() < siblings + 1) {
        size_t end = at;
        while (end < size && data[end])
            ++end;
        contents.emplace_back(reinterpret_cast<const char*>(data) + std::min(at, size), end - std::min(at, end));
        at = end + 1;
    }

    files.Entries.push_back({kMainName, contents[0], false, 1});
    struct Kept {
        Text path;
        int64_t time;
        size_t order;
    };
    std::vector<Kept> kept;
    for (size_t i = 0; i < siblings; ++i) {
        const SiblingName& pick = kSiblingNames[codes[i] & 7];
        Text name = pick.name;
        for (const qvn_fuzz::MemoryEntry& e : files.Entries)
            if (e.Name == name)
                name = u"e" + Text(1, static_cast<char16_t>(u'0' + i)) + u".xml";  // one entry per name
        const bool keep = name != pick.name || pick.kept;
        const int64_t time = codes[i] >> 3;
        files.Entries.push_back({name, contents[i + 1], pick.directory && name == pick.name, time});
        if (keep)
            kept.push_back({kDirectory + u"\\" + name, time, kept.size()});
    }
    // Newest first; of equal times the entry found later first; the main file last.
    std::stable_sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) {
        return a.time != b.time ? a.time > b.time : a.order > b.order;
    });
    std::vector<Text> order;
    for (const Kept& k : kept)
        order.push_back(k.path);
    order.push_back(kMainPath);
    return order;
}

const qvn_fuzz::MemoryEntry* EntryAt(const Text& path)
{
    for (const qvn_fuzz::MemoryEntry& e : qvn_fuzz::Files().Entries)
        if (kDirectory + u"\\" + e.Name == path)
            return &e;
    return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<Text> order = LayOut(data, size);
    qvn_fuzz::MemoryDirectory& files = qvn_fuzz::Files();

    // Directory mode: the kept siblings newest first, then the main file; a file that fails ends it.
    CXmlConfigParse* directory = new CXmlConfigParse();
    const int32_t result = directory->LoadConfig(kMainPath.c_str(), 1);
    Require(files.Searches.size() == 1 && files.Searches[0] == kDirectory + u"\\*.xml");
    Require(files.Reads.size() <= order.size());
    for (size_t i = 0; i < files.Reads.size(); ++i)
        Require(files.Reads[i] == order[i]);
    Require(result == 0 || files.Reads.size() == order.size());
    QueryEverything(*directory);

    // Each file read, loaded alone in single-file mode.
    std::vector<SingleLoad> singles;
    const size_t read = files.Reads.size();
    for (size_t i = 0; i < read; ++i) {
        SingleLoad load;
        load.path = order[i];
        const qvn_fuzz::MemoryEntry* entry = EntryAt(load.path);
        Require(entry != nullptr);
        if (!entry->Directory)
            load.raw = RawProducts(entry->Bytes, load.ownName);
        load.parser = new CXmlConfigParse();
        load.result = load.parser->LoadConfig(load.path.c_str(), 0);
        load.reached = load.parser->GetProductCount();
        QueryEverything(*load.parser);
        singles.push_back(load);
    }
    CompareWithSingleFiles(*directory, result, singles);
    directory->Release();

    // The main file loaded again in single-file mode replaces every product; then as lists.
    CXmlConfigParse* parser = nullptr;
    for (SingleLoad& load : singles) {
        if (load.path == kMainPath)
            parser = load.parser;
        else
            load.parser->Release();
    }
    if (!parser) {
        parser = new CXmlConfigParse();
        parser->LoadConfig(kMainPath.c_str(), 0);
    }
    parser->LoadConfig(kMainPath.c_str(), 0);
    QueryEverything(*parser);
    const int32_t kListSizes[3] = {0, 3, 64};
    const int32_t max = kListSizes[size ? data[0] / 5 % 3 : 0];
    List<PROJECT_INFO>([&](PROJECT_INFO* e, int32_t m, int32_t* c) {
        return parser->LoadProjectList(kMainPath.c_str(), e, m, c);
    }, max);
    List<PRELOAD_INFO>([&](PRELOAD_INFO* e, int32_t m, int32_t* c) {
        return parser->LoadPreloadList(kMainPath.c_str(), e, m, c);
    }, max);
    QueryEverything(*parser);
    parser->Release();
    return 0;
}
