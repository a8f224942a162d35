// The message lines: replacement by id at most once a second, the category mask, the prefixes,
// ageing and the length rule, colours by category; the lines that lower folders show through the
// display; long lines wrap inside the screen.
#include "Source/Game/hud/Messager.h"
#include "Source/Game/ai/PathSearchBudget.h"
#include "framework/engFont.h"
#include "framework/engFontManager.h"
#include "framework/engXml.h"
#include "tests/framework/ImageTestSupport.h"
#include "tests/support/AllocationProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

namespace
{
TEST(MessagerTest, TheLineOfASearchGivenUpShowsWhileItsCategoryIsEnabled)
{
    Messager::Clear();
    Messager::Instance()->SetCategoryMask(0);
    PathSearchBudget::ShowGaveUpLine();
    EXPECT_TRUE(Messager::GetLines().empty()) << "category 8 is off";

    Messager::Instance()->SetCategoryMask(PathSearchBudget::kLineCategory);
    PathSearchBudget::ShowGaveUpLine();
    ASSERT_EQ(Messager::GetLines().size(), 1u);
    EXPECT_EQ(Messager::GetLines()[0].text, String("The maximum number of iterations in the search path."));
    EXPECT_EQ(Messager::GetLines()[0].id, -1);
    Messager::ReleaseInstance();
}

class MessagerLinesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Messager::Clear();
        Messager::Instance();
    }
    void TearDown() override { Messager::ReleaseInstance(); }
    static const std::vector<Messager::MessageLine>& Lines() { return Messager::GetLines(); }
};

TEST_F(MessagerLinesTest, AllCategoriesAreAcceptedUntilTheMaskIsNarrowed)
{
    EXPECT_EQ(Messager::Instance()->GetCategoryMask(), 0xFFFF);
    const struct
    {
        int32_t mask;
        int32_t category;
        bool shown;
    } cases[] = {
        {0xFFFF, 8, true}, {0xFFFF, 0, false}, {16, 8, false}, {16, 16, true}, {16, 48, true}, {0, 16, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE("mask " + std::to_string(c.mask) + " category " + std::to_string(c.category));
        Messager::Clear();
        Messager::Instance()->SetCategoryMask(c.mask);
        Messager::AddMessage(String("line"), -1, c.category);
        EXPECT_EQ(Lines().size(), c.shown ? 1u : 0u);
    }
    // The game's own notices are shown whatever the mask.
    Messager::Clear();
    Messager::Instance()->SetCategoryMask(0);
    Messager::AddMessage(String("Auto save."), -1);
    EXPECT_EQ(Lines().size(), 1u);
}

TEST_F(MessagerLinesTest, ANegativeIdAlwaysAddsALine)
{
    Messager::AddMessage(String("same"), -1, 16);
    Messager::AddMessage(String("same"), -1, 16);
    Messager::AddMessage(String("same"), -2, 16);
    EXPECT_EQ(Lines().size(), 3u);
}

TEST_F(MessagerLinesTest, ALineRefreshedEveryFrameChangesOnceASecondInItsPlace)
{
    Messager::AddMessage(String("first"), -1, 1);
    std::vector<std::string> texts;
    int32_t shownWithDots = 0;
    const float dt = 0.05f;
    for (int frame = 0; frame < 100; ++frame)
    {
        Messager::AddMessage(String(("To spawn zombies remains: " + std::to_string(100 - frame) + " sec").c_str()), 4,
                             1);
        ASSERT_EQ(Lines().size(), 2u);
        const Messager::MessageLine& line = Lines()[1];
        EXPECT_EQ(line.id, 4);
        if (texts.empty() || texts.back() != line.text.c_str())
            texts.push_back(line.text.c_str());
        if (line.replaced)
        {
            // "... " in the first second after each change.
            EXPECT_EQ(std::string(Messager::PrefixOf(line)), line.replaceGuard > 0.0f ? "... " : "");
            shownWithDots += line.replaceGuard > 0.0f ? 1 : 0;
        }
        Messager::Instance()->Update(dt);
    }
    // Five seconds: the first text and one replacement a second after it.
    EXPECT_EQ(texts.size(), 5u);
    EXPECT_EQ(texts.front(), "To spawn zombies remains: 100 sec");
    EXPECT_EQ(Lines()[0].text, String("first")) << "the refreshed line keeps its place";
    EXPECT_GT(shownWithDots, 0);
}

TEST_F(MessagerLinesTest, ANewLineShowsItsPrefixForTwoSecondsAndGoesAfterTen)
{
    Messager::AddMessage(String("new"), -1, 16);
    const struct
    {
        float after;
        const char* prefix;
        bool kept;
    } steps[] = {{0.0f, "+ ", true}, {1.9f, "+ ", true}, {2.1f, "", true}, {9.9f, "", true}, {10.1f, "", false}};
    float elapsed = 0.0f;
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.after);
        Messager::Instance()->Update(step.after - elapsed);
        elapsed = step.after;
        ASSERT_EQ(Lines().size(), step.kept ? 1u : 0u);
        if (step.kept)
        {
            EXPECT_EQ(std::string(Messager::PrefixOf(Lines()[0])), step.prefix);
        }
    }
}

TEST_F(MessagerLinesTest, EachUpdateDropsTheOldestLineOfMoreThanThirty)
{
    for (int i = 0; i < 32; ++i)
        Messager::AddMessage(String(std::to_string(i).c_str()), -1, 16);
    ASSERT_EQ(Lines().size(), 32u) << "adding drops nothing";
    Messager::Instance()->Update(0.0f);
    EXPECT_EQ(Lines().size(), 31u);
    EXPECT_EQ(Lines().front().text, String("1"));
    Messager::Instance()->Update(0.0f);
    EXPECT_EQ(Lines().size(), 30u);
    EXPECT_EQ(Lines().front().text, String("2"));
    Messager::Instance()->Update(0.0f);
    EXPECT_EQ(Lines().size(), 30u);
}

TEST_F(MessagerLinesTest, ASteadyStreamOfLinesAllocatesNothingOnceTheListsHaveGrown)
{
    // A line every 3 s, each living 10 s: lines come and go. The texts are longer than a short
    // text's inline room, so that each new line needs the storage of one that went.
    const String texts[] = {String("A block of granite was dug out at the far end of the hall"), String("Short"),
                            String("Another longer line of the same steady stream of notices")};
    const auto step = [&](int i) {
        Messager::AddMessage(texts[i % 3], -1);
        Messager::Instance()->Update(3.0f);
    };
    for (int i = 0; i < 12; ++i)
        step(i);
    testsupport::allocprobe::Arm();
    for (int i = 0; i < 300; ++i)
        step(i);
    EXPECT_EQ(testsupport::allocprobe::Disarm(), 0);
    // Aged 3, 6 and 9 s after the update: the line before them went at 12 s.
    ASSERT_EQ(Lines().size(), 3u);
    EXPECT_EQ(Lines().back().text, texts[299 % 3]);
    EXPECT_EQ(Lines().front().text, texts[297 % 3]);

    // A line made from one that went is new in every part: a replaced line with an id, its rows
    // broken for a width, goes; the next line shows none of it.
    Messager::Clear();
    Messager::AddMessage(String("first text of a line with an id of its own"), 7);
    Messager::Instance()->Update(1.5f);
    Messager::AddMessage(String("second text"), 7);
    ASSERT_TRUE(Lines().back().replaced);
    Messager::Instance()->Update(11.0f);
    ASSERT_TRUE(Lines().empty());
    Messager::AddMessage(String("plain"), -1, 16);
    ASSERT_EQ(Lines().size(), 1u);
    const Messager::MessageLine& line = Lines().back();
    EXPECT_EQ(line.id, -1);
    EXPECT_EQ(line.category, 16);
    EXPECT_EQ(line.text, String("plain"));
    EXPECT_FALSE(line.replaced);
    EXPECT_FLOAT_EQ(line.timeLeft, Messager::kLineLife);
    EXPECT_FLOAT_EQ(line.replaceGuard, Messager::kReplaceGuard);
    EXPECT_EQ(line.wrapWidth, -1);
    EXPECT_TRUE(line.rows.empty());
}

TEST_F(MessagerLinesTest, ABurstOfLinesGoesWithoutGrowingTheLists)
{
    // Nearly twice the lines kept arrive at once, and all go together: their storage is kept for
    // later lines in room the lists had from the start.
    const size_t burst = 2 * Messager::kMaxLines - 1;
    for (size_t i = 0; i < burst; ++i)
        Messager::AddMessage(String(("burst line " + std::to_string(i)).c_str()), -1);
    ASSERT_EQ(Lines().size(), burst);
    testsupport::allocprobe::Arm();
    Messager::Instance()->Update(Messager::kLineLife + 1.0f);
    EXPECT_EQ(testsupport::allocprobe::Disarm(), 0);
    EXPECT_TRUE(Lines().empty());
}

TEST_F(MessagerLinesTest, TheFirstLinesOfAWorldTakeNoStorage)
{
    // The spare lines made at the program's start, and the lines a cleared list gives back, have
    // room for an ordinary line's text: the first dug blocks' experience lines of a world take
    // nothing from the heap, and each shows its own text.
    const String texts[] = {String("12 experience obtained."), String("A vein of coal was found here.")};
    testsupport::allocprobe::Arm();
    for (size_t i = 0; i < Messager::kMaxLines; ++i)
        Messager::AddMessage(texts[i % 2], -1);
    EXPECT_EQ(testsupport::allocprobe::Disarm(), 0);
    ASSERT_EQ(Lines().size(), Messager::kMaxLines);
    EXPECT_EQ(Lines()[0].text, texts[0]);
    EXPECT_EQ(Lines()[1].text, texts[1]);
    Messager::Clear();
    testsupport::allocprobe::Arm();
    Messager::AddMessage(texts[1], -1);
    EXPECT_EQ(testsupport::allocprobe::Disarm(), 0);
    ASSERT_EQ(Lines().size(), 1u);
    EXPECT_EQ(Lines()[0].text, texts[1]);
}

TEST_F(MessagerLinesTest, ColoursCompareTheWholeCategory)
{
    const struct
    {
        int32_t category;
        Color3i colour;
    } cases[] = {
        {2, {200, 0, 200}},    {8, {200, 0, 200}},   {4, {0, 200, 0}},     {16, {255, 255, 255}},
        {48, {255, 255, 255}}, {6, {255, 255, 255}}, {0, {255, 255, 255}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Messager::ColourOf(c.category), c.colour) << c.category;
}
} // namespace

// Rows of 10 pixels a byte: the rows of each case, "|" between them.
TEST(MessagerTest, ALongLineBreaksBetweenWordsOrElseBetweenCharacters)
{
    const auto measure = [](std::string_view text) { return static_cast<int32_t>(text.size()) * 10; };
    const struct
    {
        const char* what;
        const char* text;
        int32_t width;
        const char* rows;
    } cases[] = {
        {"a line that fits", "kept as it is", 130, "kept as it is"},
        {"at the last blank that fits", "kept as it is", 120, "kept as it|is"},
        {"blanks at a break are left out", "kept   as it is", 60, "kept|as it|is"},
        {"a word wider than the row", "Permission denied", 60, "Permis|sion|denied"},
        {"a character is never cut", "d\xC3\xA9j\xC3\xA0 vu", 30, "d\xC3\xA9|j\xC3\xA0|vu"},
        {"one character a row at the least", "abc", 5, "a|b|c"},
        {"no width known", "kept as it is", 0, "kept as it is"},
        {"nothing", "", 100, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<uint32_t, uint32_t>> rows;
        Messager::BreakIntoRows(c.text, c.width, measure, rows);
        const std::string_view text(c.text);
        std::string joined;
        for (const auto& [begin, end] : rows)
            joined += (joined.empty() ? "" : "|") + std::string(text.substr(begin, end - begin));
        EXPECT_EQ(joined, c.rows);
    }
}

namespace
{
class MessagerDrawTest : public ImageFixture
{
protected:
    void SetUp() override
    {
        ImageFixture::SetUp();
        // The shipped default font, its picture known to the engine.
        const std::filesystem::path content = std::filesystem::path(std::getenv("QM_SOURCE_DIR")) / "content";
        std::filesystem::copy(content / "fonts", "fonts", std::filesystem::copy_options::recursive);
        engXml description;
        ASSERT_TRUE(description.LoadFile(std::string("fonts/font_000.fnt")));
        int32_t width = 0, height = 0;
        description.GetRoot().GetAttributeInt("imgWidth", width);
        description.GetRoot().GetAttributeInt("imgHeight", height);
        engine.AddPicture(u"fonts/font_000", width, height);
        engine.existing.insert(u"fonts/font_000.png");
        engFontManager::Instance()->LoadFonts();
        engFont* font = engFontManager::Instance()->GetFont(0);
        ASSERT_TRUE(font && font->Precache());
        Messager::Clear();
    }
    void TearDown() override
    {
        Messager::ReleaseInstance();
        ImageFixture::TearDown();
    }
};
} // namespace

// A load error's line: its "+ " prefix in a darker magenta, its text in magenta, ending 110 pixels
// from the right edge at the first line's row.
TEST_F(MessagerDrawTest, ALineEndsAtTheRightInTheColoursOfItsCategory)
{
    Messager::Instance()->AddMessage(String("ERROR: While generating level in file: levels/1.xml."), -1, 2);
    engine.calls.clear();
    Messager::Instance()->Draw();
    const std::vector<std::string> colours = engine.Calls("SetColor");
    const std::vector<std::string> glyphs = engine.Calls("DrawImageRectEx");
    ASSERT_FALSE(glyphs.empty());
    ASSERT_GE(colours.size(), 2u);
    EXPECT_NE(std::find(colours.begin(), colours.end(), "SetColor 145 0 145 255"), colours.end());
    EXPECT_NE(std::find(colours.begin(), colours.end(), "SetColor 200 0 200 255"), colours.end());
    int32_t screenWidth = 0, screenHeight = 0, windowed = 0;
    engine.GetVideoMode(&screenWidth, &screenHeight, &windowed);
    float rightmost = 0.0f;
    for (const std::string& call : glyphs)
    {
        std::istringstream fields(call.substr(call.find(' ')));
        float image, x, y, angle, scaleX, scaleY, originX, originY, sx, sy, sw, sh;
        fields >> image >> x >> y >> angle >> scaleX >> scaleY >> originX >> originY >> sx >> sy >> sw >> sh;
        rightmost = std::max(rightmost, x + sw);
        EXPECT_GE(y, Messager::kLineTop - 20.0f) << call;
    }
    EXPECT_LE(rightmost, static_cast<float>(screenWidth) - Messager::kLineRight + 1.0f);
    EXPECT_GT(rightmost, static_cast<float>(screenWidth) - Messager::kLineRight - 20.0f);
}

// The messages the player could not read to their end: every glyph lies inside the 640 pixels
// wide screen, and none of the text is left out.
TEST_F(MessagerDrawTest, LongMessagesWrapInsideTheScreen)
{
    const std::string messages[] = {
        "Save slot 3 could not be loaded (its save and its backup are damaged) and is kept as it is. The new game is "
        "saved in slot 4.",
        "ERROR: The game could not be saved (info, game1.sav, profile): open: Permission denied",
        "Short.",
    };
    size_t glyphs = 0;
    for (const std::string& text : messages)
    {
        Messager::AddMessage(String(text.c_str()), -1);
        glyphs += text.size() - static_cast<size_t>(std::count(text.begin(), text.end(), ' '));
    }
    // Past their first two seconds, when they are drawn without the "+ " prefix.
    Messager::Instance()->Update(2.5f);
    engine.calls.clear();
    Messager::Instance()->Draw();
    int32_t screenWidth = 0, screenHeight = 0, windowed = 0;
    engine.GetVideoMode(&screenWidth, &screenHeight, &windowed);
    const std::vector<std::string> drawn = engine.Calls("DrawImageRectEx");
    EXPECT_EQ(drawn.size(), glyphs);
    std::set<float> rows;
    for (const std::string& call : drawn)
    {
        // DrawImageRectEx image x y angle scaleX scaleY originX originY sx sy sw sh flip
        std::istringstream fields(call.substr(call.find(' ')));
        float image, x, y, angle, scaleX, scaleY, originX, originY, sx, sy, sw, sh;
        fields >> image >> x >> y >> angle >> scaleX >> scaleY >> originX >> originY >> sx >> sy >> sw >> sh;
        EXPECT_GE(x, 0.0f) << call;
        EXPECT_LE(x + sw, static_cast<float>(screenWidth) - Messager::kLineLeft + 1.0f) << call;
        rows.insert(y);
    }
    // At this width, with the lines ending 110 pixels from the right edge, the first long one takes
    // three rows, the second two; "Short." one.
    EXPECT_EQ(rows.size(), 6u);

    // Drawn again at the same width, the rows stay as they were broken.
    const std::vector<std::pair<uint32_t, uint32_t>> first = Messager::GetLines()[0].rows;
    engine.calls.clear();
    Messager::Instance()->Draw();
    EXPECT_EQ(engine.Calls("DrawImageRectEx"), drawn);
    EXPECT_EQ(Messager::GetLines()[0].rows, first);
}
