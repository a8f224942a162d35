// The message lines that lower folders show through the display: the path search's line of a
// search given up appears only while its category is enabled; long lines wrap inside the screen.
#include "Source/Game/hud/Messager.h"
#include "Source/Game/ai/PathSearchBudget.h"
#include "framework/engFont.h"
#include "framework/engFontManager.h"
#include "framework/engXml.h"
#include "tests/framework/ImageTestSupport.h"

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
    // The two long ones take two rows each at this width; "Short." one.
    EXPECT_EQ(rows.size(), 5u);

    // Drawn again at the same width, the rows stay as they were broken.
    const std::vector<std::pair<uint32_t, uint32_t>> first = Messager::GetLines()[0].rows;
    engine.calls.clear();
    Messager::Instance()->Draw();
    EXPECT_EQ(engine.Calls("DrawImageRectEx"), drawn);
    EXPECT_EQ(Messager::GetLines()[0].rows, first);
}
