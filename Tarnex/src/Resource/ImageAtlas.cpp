// Reading atlas files and looking pictures up in them.
#include "Tarnex/src/Resource/ImageAtlas.h"

#include "Tarnex/portable/Portable.h"
#include "Tarnex/src/Log/LogMessages.h"
#include "core/XmlText.h"

#include <tinyxml.h>

#include <charconv>
#include <cstring>

namespace Tarnex
{
namespace
{
// A decimal integer attribute; missing or not a number gives 0.
int32_t IntAttribute(const TiXmlElement& element, const char* name)
{
    const char* text = element.Attribute(name);
    if (!text)
        return 0;
    int32_t value = 0;
    const char* end = text + std::strlen(text);
    // Parsing stops at the first character that is not a digit, so "12px" gives 12, while " 5",
    // "+5" and a number too large for 32 bits give 0.
    if (std::from_chars(text, end, value).ec != std::errc())
        return 0;
    return value;
}
} // namespace

void ImageAtlas::LoadAtlas(const Path& folder, IStream& stream, ILogger* logger)
{
    const int64_t size = stream.Size();
    if (size <= 0)
        return;
    std::string text(size_t(size), '\0');
    if (!stream.SetPosition(0))
        return;
    const StreamResult read = stream.Read(text.data(), uint64_t(size));
    if (!read.ok)
        return;
    // The read may deliver fewer bytes than the stream's size; cutting the text keeps the zero
    // filler away from the parser.
    text.resize(size_t(read.value));

    TiXmlDocument document;
    std::string error;
    // The whole text is parsed before any page or entry is added, so a failure leaves earlier
    // atlases untouched.
    if (!XmlText::Parse(document, text, error, TIXML_ENCODING_UTF8))
    {
        LogOperation(logger, kLogError, "LoadAtlas", Utf8ToWideString(error));
        return;
    }
    const TiXmlElement* root = document.FirstChildElement();
    if (!root)
        return;
    for (const TiXmlElement* pageElement = root->FirstChildElement(); pageElement;
         pageElement = pageElement->NextSiblingElement())
    {
        const char* pageName = pageElement->Attribute("name");
        if (!pageName)
            continue;
        // Taken before the page is appended, so numbering continues across files: with 2 pages
        // already read, this file's first page gets index 2.
        const auto pageIndex = int32_t(m_pages.size());
        m_pages.push_back({pageName, Path::Join(folder, Utf8ToWideString(pageName))});
        for (const TiXmlElement* imageElement = pageElement->FirstChildElement(); imageElement;
             imageElement = imageElement->NextSiblingElement())
        {
            const char* imagePath = imageElement->Attribute("path");
            if (!imagePath)
                continue;
            AtlasEntry entry;
            entry.key = Path(Utf8ToWideString(imagePath));
            Path::ReplaceExtension(entry.key, u"");
            entry.page = pageIndex;
            entry.x = IntAttribute(*imageElement, "x");
            entry.y = IntAttribute(*imageElement, "y");
            entry.w = IntAttribute(*imageElement, "w");
            entry.h = IntAttribute(*imageElement, "h");
            // Hashed after the extension is removed, because Find hashes a path that has none.
            const uint32_t hash = entry.key.Hash();
            m_entries.emplace(hash, std::move(entry));
        }
    }
}

std::optional<AtlasMatch> ImageAtlas::Find(const Path& path) const
{
    // Equal hashes do not prove equal paths, so each candidate is also compared by path. A picture
    // read twice keeps both entries, and the earlier one is found.
    auto [it, end] = m_entries.equal_range(path.Hash());
    for (; it != end; ++it)
    {
        const AtlasEntry& entry = it->second;
        if (!Path::Equals(entry.key, path))
            continue;
        if (entry.page < 0 || size_t(entry.page) >= m_pages.size())
            return std::nullopt;
        // The match holds copies of the page and entry, so it stays usable after Clear or further
        // loading.
        return AtlasMatch{m_pages[size_t(entry.page)], entry};
    }
    return std::nullopt;
}

void ImageAtlas::Clear()
{
    // Entries hold indexes into the page list, so both must be emptied together.
    m_pages.clear();
    m_entries.clear();
}
} // namespace Tarnex
