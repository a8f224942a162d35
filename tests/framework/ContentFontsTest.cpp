// The shipped fonts: the list names "system", "FatNumbers" (which writes printable ASCII) and "chat";
// "system" has a glyph for every
// character of the string table's two languages, kerning pairs in the order the lookup needs, and
// each font saves back to the very bytes it was read from.
#include "framework/engFont.h"
#include "framework/engFontManager.h"
#include "framework/engStringTable.h"
#include "framework/engXml.h"
#include "tests/framework/ImageTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace
{
// The game's fonts, string table and colour tags in the working folder, each picture known to the
// engine at the size its description gives.
class ContentFontsTest : public ImageFixture
{
protected:
    void SetUp() override
    {
        ImageFixture::SetUp();
        m_content = std::filesystem::path(std::getenv("QM_SOURCE_DIR")) / "content";
        for (const char* folder : {"fonts", "lang", "data"})
            std::filesystem::copy(m_content / folder, folder, std::filesystem::copy_options::recursive);
        for (const std::string number : {"000", "001"})
        {
            engXml description;
            ASSERT_TRUE(description.LoadFile("fonts/font_" + number + ".fnt"));
            int32_t width = 0, height = 0;
            description.GetRoot().GetAttributeInt("imgWidth", width);
            description.GetRoot().GetAttributeInt("imgHeight", height);
            engine.AddPicture(u"fonts/font_" + std::u16string(number.begin(), number.end()), width, height);
        }
        fonts.LoadFonts();
    }

    std::filesystem::path m_content;
    engFontManager fonts;
};
} // namespace

TEST_F(ContentFontsTest, TheListNamesTheDefaultFontAndTheNumbers)
{
    ASSERT_EQ(fonts.GetFontCount(), 3);
    EXPECT_EQ(fonts.GetDefaultFont(), fonts.GetFont(0));
    EXPECT_EQ(fonts.GetFont(0)->GetDescription(), "system");
    // The chat log's lines: the system font's letters, smaller.
    engFont* chat = fonts.FindFont("chat", false);
    ASSERT_NE(chat, nullptr);
    ASSERT_NE(chat, fonts.GetDefaultFont());
    EXPECT_LT(chat->GetHeight(), fonts.GetFont(0)->GetHeight());
    for (char16_t c : std::u16string(u"Az09[]:<>\u00e9\u0436\u2026"))
        EXPECT_TRUE(chat->HasGlyph(c)) << int(c);
    engFont* numbers = fonts.FindFont("FatNumbers", false);
    ASSERT_NE(numbers, nullptr);
    EXPECT_TRUE(numbers->IsPrecached());
    for (char16_t c : std::u16string(u"0123456789+-.,:%/ hms"))
        EXPECT_TRUE(numbers->HasGlyph(c)) << char(c);
    EXPECT_GT(numbers->GetHeight(), fonts.GetFont(0)->GetHeight()) << "the numbers are the bigger font";
    EXPECT_TRUE(numbers->HasGlyph(u'\u2212')) << "the minus sign stands in for the hyphen";
    // The tools write names in it too (the frame-animation editor's layer list, "^^^", "|").
    for (char16_t c = 33; c < 127; ++c)
        EXPECT_TRUE(numbers->HasGlyph(c)) << char(c);
}

TEST_F(ContentFontsTest, TheDefaultFontWritesBothLanguages)
{
    engFont* system = fonts.GetDefaultFont();
    ASSERT_TRUE(system->Precache());
    for (char16_t c = 33; c < 127; ++c)
        EXPECT_TRUE(system->HasGlyph(c)) << int(c);
    for (char16_t c = 0xA1; c <= 0xFF; ++c)
        EXPECT_TRUE(system->HasGlyph(c)) << int(c);

    engStringTable table;
    ASSERT_TRUE(table.Load("lang/strings.csv"));
    int checked = 0;
    for (const char* language : {"English", "Russian"})
    {
        table.SetLanguage(language);
        for (int32_t id = 0; id < table.Count(); ++id)
            for (char16_t c : table.GetText(id))
            {
                EXPECT_TRUE(c == u' ' || system->HasGlyph(c)) << language << " text " << id << " char " << int(c);
                ++checked;
            }
    }
    EXPECT_GT(checked, 20);
    // Typographic quotes that have no glyph of their own borrow one.
    EXPECT_EQ(system->FindGlyph(u'\u201A'), system->FindGlyph(u'\u2019'));

    // Kerning pairs, ascending, so that the search by halving finds them; "AV" is kerned closer.
    const std::vector<engKerningPair>& kerning = system->GetKerning();
    ASSERT_FALSE(kerning.empty());
    EXPECT_TRUE(std::is_sorted(kerning.begin(), kerning.end(), [](const engKerningPair& a, const engKerningPair& b) {
        return a.c1 < b.c1 || (a.c1 == b.c1 && a.c2 < b.c2);
    }));
    EXPECT_LT(system->Kerning(u'A', u'V'), 0);
}

TEST_F(ContentFontsTest, EachFontSavesBackToItsOwnBytes)
{
    for (int i = 0; i < fonts.GetFontCount(); ++i)
    {
        engFont* font = fonts.GetFont(i);
        ASSERT_TRUE(font->IsLoaded());
        const std::u16string& path = font->GetPath();
        const std::string name(path.begin(), path.end());
        ASSERT_TRUE(font->SaveFnt(u"saved.fnt"));
        EXPECT_TRUE(work.Dir().Read("saved.fnt") == testsupport::ReadFile((m_content / name).string())) << name;
    }
}

TEST_F(ContentFontsTest, TheColourTagsAreThere)
{
    EXPECT_GE(fonts.GetTagCount(), 3);
    for (const char* name : {"red", "green", "yellow"})
    {
        const int32_t index = fonts.FindTag(HashString(name));
        ASSERT_GE(index, 0) << name;
        EXPECT_EQ(fonts.GetTag(index).flags & engColorTag::kColor, engColorTag::kColor) << name;
    }
}
