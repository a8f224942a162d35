// The font catalogue: the font list, the default font, lookups by description, styles, reloads and
// the colour tags.
#include "framework/engFontManager.h"
#include "framework/engFont.h"
#include "framework/engFontRef.h"
#include "tests/framework/ImageTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
class FontManagerTest : public ImageFixture
{
protected:
    // fonts/font_NNN.fnt with one glyph and its picture.
    void WriteFont(const std::string& number, const std::string& description, int spaceWidth = 4)
    {
        const std::string name = "fonts/font_" + number;
        work.Dir().Write(name + ".fnt", "<font Description=\"" + description + "\" spaceWidth=\"" +
                                            std::to_string(spaceWidth) +
                                            "\"><char code=\"65\" w=\"8\" h=\"12\" advx=\"9\" /></font>");
        const std::u16string picture(name.begin(), name.end());
        engine.AddPicture(picture, 32, 32);
        engine.existing.insert(picture + u".png");
    }

    engFontManager fonts;
};
} // namespace

TEST_F(FontManagerTest, TheListNamesFontFilesUntilItsFirstEmptyLine)
{
    work.Dir().Write("fonts/_fonts.txt", "7\n1234\n3 and the rest is ignored\n\n5\n");
    WriteFont("007", "Title");
    WriteFont("1234", "SYSTEM");
    WriteFont("003", "title");
    WriteFont("005", "never read");
    fonts.LoadFonts();
    ASSERT_EQ(fonts.GetFontCount(), 3);
    EXPECT_EQ(fonts.GetFont(0)->GetPath(), u"fonts/font_007.fnt");
    EXPECT_EQ(fonts.GetFont(1)->GetPath(), u"fonts/font_1234.fnt");
    EXPECT_EQ(fonts.GetFont(2)->GetPath(), u"fonts/font_003.fnt");
    // "system" in any letter case is the default; an index out of range gives it.
    EXPECT_EQ(fonts.GetDefaultFont(), fonts.GetFont(1));
    EXPECT_EQ(fonts.GetFont(-1), fonts.GetFont(1));
    EXPECT_EQ(fonts.GetFont(3), fonts.GetFont(1));

    // Descriptions are hashed without letter case: the later of two equal ones is found.
    EXPECT_FALSE(fonts.GetFont(2)->IsPrecached());
    engFont* title = fonts.FindFont("TITLE", false);
    EXPECT_EQ(title, fonts.GetFont(2));
    EXPECT_TRUE(title->IsPrecached()) << "a font found is precached";
    EXPECT_EQ(fonts.FindFont("Missing", false), nullptr);
    EXPECT_EQ(fonts.FindFont("Missing", true), fonts.GetDefaultFont());
}

TEST_F(FontManagerTest, WithoutASystemFontTheFirstIsTheDefault)
{
    // The first listed font fails (no file): it stays in the list without a description.
    work.Dir().Write("fonts/_fonts.txt", "1\n2\n");
    WriteFont("002", "Body");
    fonts.LoadFonts("fonts");
    ASSERT_EQ(fonts.GetFontCount(), 2);
    EXPECT_FALSE(fonts.GetFont(0)->IsLoaded());
    EXPECT_EQ(fonts.GetFont(0)->GetDescription(), "");
    EXPECT_EQ(fonts.GetDefaultFont(), fonts.GetFont(0));
    EXPECT_EQ(fonts.FindFont("Body", false), fonts.GetFont(1));

    engFontManager empty;
    work.Dir().Write("data/colors.xml", "<colors><red color=\"255|0|0\" /></colors>");
    empty.LoadFonts("nowhere");
    EXPECT_TRUE(heard.Heard(u"Can't load 'nowhere/_fonts.txt'"));
    EXPECT_EQ(empty.GetFontCount(), 0);
    EXPECT_EQ(empty.GetDefaultFont(), nullptr);
    EXPECT_EQ(empty.GetFont(0), nullptr);
    EXPECT_EQ(empty.CreateFontRef(), nullptr);
    EXPECT_EQ(empty.FindTag(HashString("red")), 0) << "colour tags are read without fonts";
}

// A font made elsewhere joins the list at the next index; the first one becomes the default of a
// catalogue that has none; a listed font stays the default.
TEST_F(FontManagerTest, AddedFontsJoinTheList)
{
    engFontManager added;
    auto first = std::make_unique<engFont>();
    engFont* firstFont = first.get();
    added.AddFont(std::move(first));
    added.AddFont(nullptr);
    added.AddFont(std::make_unique<engFont>());
    ASSERT_EQ(added.GetFontCount(), 2);
    EXPECT_EQ(added.GetFont(0), firstFont);
    EXPECT_EQ(added.GetDefaultFont(), firstFont);
    EXPECT_NE(added.GetFont(1), firstFont);

    work.Dir().Write("fonts/_fonts.txt", "0\n");
    WriteFont("000", "system");
    fonts.LoadFonts("fonts");
    engFont* system = fonts.GetDefaultFont();
    fonts.AddFont(std::make_unique<engFont>());
    EXPECT_EQ(fonts.GetDefaultFont(), system);
    EXPECT_EQ(fonts.GetFontCount(), 2);
}

TEST_F(FontManagerTest, StylesAndReloads)
{
    work.Dir().Write("fonts/_fonts.txt", "0\n1\n");
    WriteFont("000", "system", 4);
    WriteFont("001", "Numbers", 4);
    fonts.LoadFonts();
    engFont* system = fonts.GetDefaultFont();
    const std::unique_ptr<engFontRef> style(fonts.CreateFontRef());
    ASSERT_NE(style, nullptr);
    EXPECT_EQ(style->GetFont(), system);
    EXPECT_TRUE(system->IsPrecached());
    EXPECT_EQ(style->GetHeight(), 12.0f);
    EXPECT_EQ(system->GetTextWidth(u"A A"), 9 + 4 + 8);

    // Reloading reads the files again; what was precached is precached again.
    WriteFont("000", "system", 10);
    WriteFont("001", "Numbers", 10);
    fonts.ReloadFonts();
    EXPECT_TRUE(system->IsPrecached());
    EXPECT_FALSE(fonts.GetFont(1)->IsPrecached());
    EXPECT_EQ(system->GetTextWidth(u"A A"), 9 + 10 + 8);
    EXPECT_EQ(style->GetHeight(), 12.0f);
}

TEST_F(FontManagerTest, ColourTags)
{
    work.Dir().Write("data/colors.xml", R"(<colors>
    <red color="255|0|0|128" />
    <shift offset="3" />
    <raise offset="2|-1" scale="1.5" />
    <glow effect="80" color="1|2" />
    <Red color="10|20|30" />
</colors>)");
    fonts.LoadFonts();
    ASSERT_EQ(fonts.GetTagCount(), 4);
    EXPECT_TRUE(heard.Heard(u"duplicated tag name 'Red' in data/colors.xml"));

    // The second "red" replaced the first at its place; names are hashed without letter case.
    const int32_t red = fonts.FindTag(HashString("RED"));
    ASSERT_EQ(red, 0);
    const engColorTag& r = fonts.GetTag(red);
    EXPECT_EQ(r.flags, engColorTag::kColor);
    EXPECT_EQ((std::array{r.red, r.green, r.blue}), (std::array{10, 20, 30}));

    const engColorTag& shift = fonts.GetTag(fonts.FindTag(HashString("shift")));
    EXPECT_EQ(shift.flags, 0) << "an offset needs two parts";
    EXPECT_EQ(shift.offsetX, 0);

    const engColorTag& raise = fonts.GetTag(fonts.FindTag(HashString("raise")));
    EXPECT_EQ(raise.flags, engColorTag::kOffset | engColorTag::kScale);
    EXPECT_EQ(raise.offsetX, 2);
    EXPECT_EQ(raise.offsetY, -1);
    EXPECT_EQ(raise.scale, 1.5f);

    const engColorTag& glow = fonts.GetTag(fonts.FindTag(HashString("glow")));
    EXPECT_EQ(glow.flags, engColorTag::kEffect) << "a colour needs three parts";
    EXPECT_EQ(glow.effect, 80);
    EXPECT_EQ(glow.scale, 1.0f);

    EXPECT_EQ(fonts.FindTag(HashString("blue")), -1);
}
