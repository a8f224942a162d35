// The catalogue of the program's bitmap fonts and of its named colour tags. LoadFonts reads the
// font list "fonts/_fonts.txt" (one font number a line, each loading "font_%03d.fnt"), picks the
// default font (the one described as "system", else the first) and reads the colour tags of
// "data/colors.xml" that marked-up texts apply.
#pragma once

#include "core/HashString.h"
#include "framework/engBaseObject.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class engFont;
class engFontRef;

// One colour tag: what it sets is told by its flags.
struct engColorTag
{
    enum : int32_t
    {
        kColor = 1,
        kEffect = 2,
        kScale = 4,
        kOffset = 8,
    };

    HashString name;
    int32_t flags = 0;
    int32_t red = 0, green = 0, blue = 0;
    int32_t effect = 0;
    float scale = 1.0f;
    int32_t offsetX = 0, offsetY = 0;
};

class engFontManager : public engBaseObject
{
public:
    static constexpr char kDefaultFolder[] = "fonts";
    static constexpr char kColorsFile[] = "data/colors.xml";
    static constexpr char kDefaultDescription[] = "system";

    // The program's catalogue, created empty on first use; it lives until the process ends.
    static engFontManager* Instance();

    engFontManager() = default;
    ~engFontManager();
    engFontManager(const engFontManager&) = delete;
    engFontManager& operator=(const engFontManager&) = delete;

    // Loads the fonts listed in FOLDER/_fonts.txt ("fonts" when null) and the colour tags.
    void LoadFonts(const char* folder = nullptr);
    // Appends a font made elsewhere (a font of another kind, such as a test's); the first font
    // becomes the default one when there is none.
    void AddFont(std::unique_ptr<engFont> font);
    // The font at the index; the default font for an index out of range.
    engFont* GetFont(int32_t index) const;
    // The font described by the name (letter case ignored), precached; when there is none, the
    // default font with fallback, else null.
    engFont* FindFont(const std::string& name, bool fallback);
    int32_t GetFontCount() const { return static_cast<int32_t>(m_fonts.size()); }
    engFont* GetDefaultFont() const { return m_defaultFont; }
    // A new style on the default font (owned by the caller); null without a default font.
    engFontRef* CreateFontRef();
    // Reads every font's files again; fonts that were precached are precached again.
    void ReloadFonts();
    // The tag's index, or -1.
    int32_t FindTag(const HashString& name) const;
    // The tag at an index that FindTag gave.
    const engColorTag& GetTag(int32_t index) const { return m_tags[static_cast<size_t>(index)]; }
    int32_t GetTagCount() const { return static_cast<int32_t>(m_tags.size()); }

private:
    void LoadTags();

    engFont* m_defaultFont = nullptr;
    std::vector<std::unique_ptr<engFont>> m_fonts;
    std::map<HashString, int32_t> m_fontIndex;
    std::map<HashString, int32_t> m_tagIndex;
    std::vector<engColorTag> m_tags;
};
