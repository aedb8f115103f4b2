// The project and preload list readers: small XML files whose root's children are the entries,
// read into an array the host provides. Only the fields named below are written, each as its text
// and one zero unit; the rest of every entry keeps what the host put there.
#include "XmlConfigParse.h"

#include "ListFiles.h"
#include "NodeText.h"
#include "Text.h"

using namespace qvn::config;

namespace {

template <size_t N>
void CopyOr(QVN_WCHAR (&field)[N], std::u16string_view text, std::u16string_view fallback)
{
    CopyToField(field, text.empty() ? fallback : text);
}

void FillEntry(const _tagXMLNode& node, std::u16string_view key, PROJECT_INFO& entry)
{
    CopyToField(entry.Project, key);
    std::u16string_view display = AttributeText(node, u"displaytext");
    if (!display.empty())
        CopyToField(entry.DisplayText, display);
    CopyOr(entry.FileID, AttributeText(node, u"FileID"), u"RZKT");
    CopyOr(entry.Base, AttributeText(node, u"Base"), u"RUNO");
}

void FillEntry(const _tagXMLNode& node, std::u16string_view key, PRELOAD_INFO& entry)
{
    CopyToField(entry.CountryID, key);
    std::u16string_view name = AttributeText(node, u"countryname");
    if (!name.empty())
        CopyToField(entry.CountryName, name);
    CopyOr(entry.FileID, AttributeText(node, u"FileID"), u"My_preload");
    CopyOr(entry.Base, AttributeText(node, u"Base"), u"my_preload");
}

// One procedure for both lists: every child of the root with a non-empty key attribute gives an
// entry, in document order. The root must have no more child nodes than the array has entries,
// which also bounds the entries written.
template <typename Entry>
int32_t ReadList(CXmlConfigParse& parser, const QVN_WCHAR* path, const char16_t* keyName,
                 Entry* entries, int32_t max, int32_t* count)
{
    if (!path || !entries || !count)
        return 0;
    if (!parser.OpenXmlFile(FromHost(path)))
        return 0;
    const _tagXMLNode& root = parser.Root;
    if (root.ChildCount() > max)
        return 0;
    if (!root.FindChild(u"program"))
        return 0;
    *count = 0;
    for (const _tagXMLNode* child : root.ChildList()) {
        if (!child)
            continue;
        std::u16string_view key = AttributeText(*child, keyName);
        if (key.empty())
            continue;
        FillEntry(*child, key, entries[*count]);
        ++*count;
    }
    return 1;
}

}  // namespace

int32_t CXmlConfigParse::LoadPreloadList(const QVN_WCHAR* path, PRELOAD_INFO* entries, int32_t max,
                                         int32_t* count)
{
    EndOfLoad endOfLoad;
    try {
        return ReadList(*this, path, u"countryid", entries, max, count);
    } catch (...) {
        return 0;
    }
}

int32_t CXmlConfigParse::LoadProjectList(const QVN_WCHAR* path, PROJECT_INFO* entries, int32_t max,
                                         int32_t* count)
{
    EndOfLoad endOfLoad;
    try {
        return ReadList(*this, path, u"project", entries, max, count);
    } catch (...) {
        return 0;
    }
}
