// The font list, the default font and the colour tags.
#include "framework/engFontManager.h"

#include "Tarnex/portable/Portable.h"
#include "core/XmlParam.h"
#include "framework/engFont.h"
#include "framework/engFontRef.h"
#include "framework/engLog.h"
#include "framework/engTextFile.h"
#include "framework/engXml.h"

#include <cstdio>

namespace
{
// Lines of the font list are read up to this many characters.
constexpr int kListLineLimit = 500;

// The text is wrapped in one message object and handed straight to the log singleton, so every
// report of this file takes the same path.
void Log(int32_t level, const std::string& text) { engLog::Instance()->Write(engLogMessage(level, text)); }

// Only the letters A to Z are folded, so "System" equals "system", while bytes outside that range
// must match exactly. Texts of different length are rejected before any character is read, which
// keeps b[i] in range.
bool SameIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}
} // namespace

engFontManager* engFontManager::Instance()
{
    // The object is never deleted, so neither the catalogue's destructor nor those of its fonts
    // run during static destruction at exit.
    static engFontManager* s_instance = new engFontManager();
    return s_instance;
}

// Defined here because destroying the owned fonts needs the complete engFont type, which the
// header only forward-declares.
engFontManager::~engFontManager() = default;

void engFontManager::LoadFonts(const char* folder)
{
    const std::string base = folder ? folder : kDefaultFolder;
    const std::string list = base + "/_fonts.txt";
    engTextFile file(list, engFile::kRead);
    if (!file.IsOpen())
        Log(engLogError, "Can't load '" + list + "'");
    else
    {
        // The list ends at its first empty line.
        std::string line;
        while (file.ReadLine(line, kListLineLimit) > 0)
        {
            char name[32];
            // The number is padded to at least three digits: 7 gives "/font_007.fnt" and 1234
            // gives "/font_1234.fnt". Even the longest int fits the 32 bytes.
            std::snprintf(name, sizeof name, "/font_%03d.fnt", XmlParam::TextToInt(line.c_str()));
            auto font = std::make_unique<engFont>();
            // The result is not checked: a font that fails to load still takes its place, so later
            // fonts keep the index their line in the list gives them.
            font->Load(base + name);
            // The count before the push is the index the font is about to get. When two fonts
            // share a description, the later one takes over the name.
            const int32_t place = GetFontCount();
            m_fontIndex[HashString(font->GetDescription())] = place;
            if (SameIgnoringCase(font->GetDescription(), kDefaultDescription))
                m_defaultFont = font.get();
            m_fonts.push_back(std::move(font));
        }
    }
    Log(engLogDebug, "loaded " + std::to_string(m_fonts.size()) + " fonts");
    LoadTags();
    Log(engLogDebug, "loaded " + std::to_string(m_tags.size()) + " tags");
    // This fallback runs after the whole list, so a font described as "system" wins wherever it
    // stands. A default set earlier by AddFont is kept unless such a font is found.
    if (!m_defaultFont && !m_fonts.empty())
        m_defaultFont = m_fonts.front().get();
}

void engFontManager::AddFont(std::unique_ptr<engFont> font)
{
    if (!font)
        return;
    m_fontIndex[HashString(font->GetDescription())] = GetFontCount();
    if (!m_defaultFont)
        m_defaultFont = font.get();
    m_fonts.push_back(std::move(font));
}

// Each child of the root is one tag named after its element: "color" (red|green|blue, further
// parts ignored), "effect", "scale" and "offset" (x|y) set what they name.
void engFontManager::LoadTags()
{
    // Without a readable file the tags already held stay as they are.
    engXml xml;
    if (!xml.LoadFile(kColorsFile))
        return;
    for (engXmlNode node = xml.GetRoot().GetFirstChild(); node.IsValid(); node = node.GetNext())
    {
        engColorTag tag;
        tag.name = HashString(node.GetName() ? node.GetName() : "");
        std::vector<String> parts;
        // Fewer than three parts leave the colour flag clear, so the tag sets no colour. An
        // element with a full "color" and a "scale" ends with flags 1 | 4 = 5.
        if (node.GetAttributeList("color", parts) && parts.size() >= 3)
        {
            tag.red = XmlParam::TextToInt(parts[0].c_str());
            tag.green = XmlParam::TextToInt(parts[1].c_str());
            tag.blue = XmlParam::TextToInt(parts[2].c_str());
            tag.flags |= engColorTag::kColor;
        }
        if (node.GetAttributeInt("effect", tag.effect))
            tag.flags |= engColorTag::kEffect;
        if (node.GetAttributeFloat("scale", tag.scale))
            tag.flags |= engColorTag::kScale;
        if (node.GetAttribute2i("offset", tag.offsetX, tag.offsetY))
            tag.flags |= engColorTag::kOffset;

        // A repeated name overwrites the earlier tag in its slot, so indices already given out
        // stay valid. The replacement is whole: attributes present only in the earlier element are
        // lost.
        const auto known = m_tagIndex.find(tag.name);
        if (known == m_tagIndex.end())
        {
            m_tagIndex[tag.name] = static_cast<int32_t>(m_tags.size());
            m_tags.push_back(tag);
            continue;
        }
        m_tags[static_cast<size_t>(known->second)] = tag;
        Log(engLogWarning,
            "duplicated tag name '" + std::string(tag.name.Text().c_str()) + "' in " + std::string(kColorsFile));
    }
}

engFont* engFontManager::GetFont(int32_t index) const
{
    if (index < 0 || index >= GetFontCount())
        return m_defaultFont;
    return m_fonts[static_cast<size_t>(index)].get();
}

// Only a font found by name is precached here; the fallback is returned in whatever state it is.
engFont* engFontManager::FindFont(const std::string& name, bool fallback)
{
    const auto it = m_fontIndex.find(HashString(name));
    if (it != m_fontIndex.end())
    {
        engFont* font = m_fonts[static_cast<size_t>(it->second)].get();
        font->Precache();
        return font;
    }
    return fallback ? m_defaultFont : nullptr;
}

engFontRef* engFontManager::CreateFontRef()
{
    if (!m_defaultFont)
        return nullptr;
    m_defaultFont->Precache();
    return new engFontRef(m_defaultFont);
}

void engFontManager::ReloadFonts()
{
    for (const auto& font : m_fonts)
    {
        // Noted before Release, so the state before the reload decides. Release must precede Init,
        // which reads the file only when the font is not loaded. The font objects themselves
        // survive, so pointers to them remain valid.
        const bool precached = font->IsPrecached();
        font->Release();
        font->Init();
        if (precached)
            font->Precache();
    }
}

int32_t engFontManager::FindTag(const HashString& name) const
{
    const auto it = m_tagIndex.find(name);
    return it != m_tagIndex.end() ? it->second : -1;
}
