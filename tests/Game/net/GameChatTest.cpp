// The chat log's words, cuts, markup and colours, its wrapping to the width in the font "chat",
// its ageing and show-all, and its drawing from the newest message upwards with shadows.
#include "Source/Game/net/GameChat.h"
#include "core/Color4i.h"
#include "framework/engDraw.h"
#include "framework/engFont.h"
#include "framework/engFontManager.h"
#include "tests/framework/FakeImageEngine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Every character 10 units wide, lines 20 high; records what it draws and in which colour.
class ChatTestFont : public engFont
{
public:
    // One call of DrawText. The colour is not among that call's arguments, so it is read from
    // engDraw at the moment of drawing.
    struct Drawn
    {
        std::u16string text;
        float x, y;
        Color4i colour;
    };
    // Static because the font manager owns the font and the tests keep no pointer to it. The list
    // therefore carries over from test to test, and SetUp has to clear it.
    static std::vector<Drawn>& Calls()
    {
        static std::vector<Drawn> calls;
        return calls;
    }
    using engFont::DrawText;
    using engFont::GetTextWidth;
    bool Precache() override { return true; }
    const std::string& GetDescription() const override { return m_name; }
    int32_t GetHeight() const override { return 20; }
    int32_t GetTextWidth(std::u16string_view text) override { return 10 * static_cast<int32_t>(text.size()); }
    void DrawText(const vec2f& pen, std::u16string_view text, float, const vec2f&) override
    {
        Calls().push_back({std::u16string(text), pen.x, pen.y, engDraw::Instance()->GetColor()});
    }

private:
    std::string m_name = "chat";
};

// Measures as ChatTestFont does, but goes straight into the static parsing and wrapping functions,
// which then need no font.
float TenPerCharacter(std::u16string_view text) { return 10.0f * static_cast<float>(text.size()); }

// Turns 0 to 255 components into the 0 to 1 range of Colour, so 115 becomes about 0.451; alpha is
// always full.
GameChat::Colour Rgb(int r, int g, int b) { return {r / 255.0f, g / 255.0f, b / 255.0f, 1.0f}; }

class GameChatTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engFontManager* fonts = engFontManager::Instance();
        // The font manager outlives a single test, so the font is added by the first one and found
        // by the later ones.
        if (!fonts->FindFont("chat", false))
            fonts->AddFont(std::make_unique<ChatTestFont>());
        ChatTestFont::Calls().clear();
        previous = engGetEngine();
        engSetEngine(&engine);
        chat = GameChat::Instance();
        chat->Clear();
        chat->SetCompact(true);
        chat->SetWidth(GameChat::kDefaultWidth);
        chat->SetOrigin(vec2f(100.0f, 500.0f));
    }
    // The chat goes while the fake engine is still installed. The previous engine must be back
    // before the fixture ends, because the fake one is a member and dies with it.
    void TearDown() override
    {
        GameChat::ReleaseInstance();
        engSetEngine(previous);
    }
    FakeImageEngine engine;
    IEngine* previous = nullptr;
    GameChat* chat = nullptr;
};
} // namespace

// A word includes its delimiter, so the space after "hello," is a word of its own, yet a delimiter
// that opens the text does not end a word: ".a " stays whole. Thirty characters are kept; with 31
// the word is cut to 27 plus "...", thirty again, and loses its trailing space.
TEST_F(GameChatTest, WordsEndWithTheirDelimiterAndLongWordsAreCut)
{
    const struct
    {
        std::u16string text;
        std::vector<std::u16string> words;
    } cases[] = {
        {u"[Bob] hello, world.", {u"[Bob] ", u"hello,", u" ", u"world."}},
        {u"a,,b", {u"a,", u",", u"b"}},
        {u".a b", {u".a ", u"b"}},
        {u"time:12", {u"time:", u"12"}},
        {u"", {}},
        {std::u16string(30, u'w'), {std::u16string(30, u'w')}},
        {std::u16string(31, u'w') + u" x", {std::u16string(27, u'w') + u"...", u"x"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GameChat::SplitWords(c.text), c.words);
}

// A tag counts only when its closing tag follows: in "a<x>b<p1>c</p1>" the "<x>" stays text. The
// text before and after a tagged part forms segments even when it is empty, so the number of
// segments does not depend on where the tag stands.
TEST_F(GameChatTest, MarkupGivesColouredSegmentsAndUnbalancedTagsStayText)
{
    const GameChat::Colour white;
    const GameChat::Colour blue{0.3f, 0.3f, 1.0f, 1.0f};
    const struct
    {
        std::u16string line;
        std::vector<std::pair<std::u16string, std::u16string>> segments;
    } cases[] = {
        {u"a<b", {{u"a<b", u""}}},
        {u"a<b>c", {{u"a<b>c", u""}}},
        {u"a<x>b<p1>c</p1>", {{u"a<x>b", u""}, {u"c", u"p1"}, {u"", u""}}},
        {u"<blue>Ann</blue> joined", {{u"", u""}, {u"Ann", u"blue"}, {u" joined", u""}}},
        {u"x<>y</>", {{u"x", u""}, {u"y", u""}, {u"", u""}}},
        {u"[<p2>Ann</p2>] hi", {{u"[", u""}, {u"Ann", u"p2"}, {u"] hi", u""}}},
    };
    for (const auto& c : cases)
    {
        const GameChat::ScreenLine line = GameChat::ParseMarkup(c.line, TenPerCharacter);
        ASSERT_EQ(line.size(), c.segments.size()) << std::string(c.line.begin(), c.line.end());
        // Only visible text moves x on, not the markup: the segments of "[<p2>Ann</p2>] hi" start
        // at 0, 10 and 40.
        float x = 0.0f;
        for (size_t i = 0; i < line.size(); ++i)
        {
            EXPECT_EQ(line[i].text, c.segments[i].first);
            EXPECT_EQ(line[i].tag, c.segments[i].second);
            EXPECT_FLOAT_EQ(line[i].x, x) << "each segment follows the ones before";
            x += 10.0f * static_cast<float>(line[i].text.size());
        }
    }
    // Index 1, because the empty text before the opening tag is segment 0.
    EXPECT_EQ(GameChat::ParseMarkup(u"<blue>Ann</blue>", TenPerCharacter)[1].colour, blue);

    // Names match whole and in lower case, so "Blue" is white. Other tags starting with "p" are
    // read as a number: "p" and "pvpx", which have none, share one colour, while "p12" and the
    // long run of nines fall outside the range and give white.
    const struct
    {
        std::u16string tag;
        GameChat::Colour colour;
    } colours[] = {
        {u"", white},
        {u"pvp", {1.0f, 0.1f, 0.1f, 1.0f}},
        {u"red", {1.0f, 0.1f, 0.1f, 1.0f}},
        {u"coop", blue},
        {u"blue", blue},
        {u"p2", Rgb(30, 115, 255)},
        {u"p9", Rgb(143, 255, 0)},
        {u"p", Rgb(255, 35, 35)},
        {u"pvpx", Rgb(255, 35, 35)},
        {u"p12", white},
        {u"p99999999999999999999", white},
        {u"green", white},
        {u"Blue", white},
    };
    for (const auto& c : colours)
        EXPECT_EQ(GameChat::TagColour(c.tag), c.colour) << std::string(c.tag.begin(), c.tag.end());

    // Stripping does not ask for a matching closing tag, unlike parsing: "<a>b<c" loses "<a>" and
    // keeps "<c", which has no ">". In "<<a>>" the first "<" pairs with the first ">", which
    // leaves one ">".
    const struct
    {
        std::u16string text, stripped;
    } strips[] = {{u"<p1>Ann</p1>: hi", u"Ann: hi"}, {u"a<b", u"a<b"}, {u"<a>b<c", u"b<c"}, {u"<<a>>", u">"}};
    for (const auto& s : strips)
        EXPECT_EQ(GameChat::StripMarkup(s.text), s.stripped);
}

TEST_F(GameChatTest, MessagesWrapToTheWidthAndATagSplitByAWrapShowsItsMarkup)
{
    const auto texts = [](const std::vector<GameChat::ScreenLine>& lines) {
        std::vector<std::u16string> out;
        for (const GameChat::ScreenLine& line : lines)
        {
            std::u16string whole;
            for (const GameChat::Segment& s : line)
                whole += s.text;
            out.push_back(whole);
        }
        return out;
    };
    // Half of ten units a character: a width of 31 holds six characters.
    EXPECT_EQ(texts(GameChat::Wrap(u"ab cd ef", 31.0f, TenPerCharacter)),
              (std::vector<std::u16string>{u"ab cd ", u"ef"}));
    EXPECT_EQ(texts(GameChat::Wrap(u"abcdefghij xy", 31.0f, TenPerCharacter)),
              (std::vector<std::u16string>{u"abcdefghij ", u"xy"}))
        << "a word wider than the width stands alone";
    EXPECT_TRUE(GameChat::Wrap(u"", 31.0f, TenPerCharacter).empty());
    // The markup does not count towards a word's width.
    EXPECT_EQ(GameChat::Wrap(u"<p1>ab</p1> c", 31.0f, TenPerCharacter).size(), 1u);
    // The break falls inside the tagged name, and markup is matched row by row, so the first row
    // has an opening tag without its partner and keeps it as plain text.
    const std::vector<GameChat::ScreenLine> split =
        GameChat::Wrap(u"<blue>Ann Marie</blue> joined", 31.0f, TenPerCharacter);
    ASSERT_GE(split.size(), 2u);
    EXPECT_EQ(texts(split)[0], u"<blue>Ann ");
    EXPECT_TRUE(split[0][0].tag.empty());

    chat->AddLine(u"", u"Bob");
    EXPECT_TRUE(chat->GetLines().empty()) << "an empty text is ignored";
    chat->AddLine(u"hello", u"<p2>Bob</p2>");
    chat->AddLine(u"Ann left", u"");
    ASSERT_EQ(chat->GetLines().size(), 2u);
    ASSERT_EQ(chat->GetLines()[0].rows.size(), 1u);
    // The name is shown in brackets, so "[" is segment 0 and the coloured name segment 1.
    EXPECT_EQ(chat->GetLines()[0].rows[0][1].text, u"Bob");
    EXPECT_EQ(chat->GetLines()[0].rows[0][1].colour, Rgb(30, 115, 255));
    EXPECT_EQ(chat->GetLines()[1].rows[0][0].text, u"Ann left") << "a notice has no bracketed name";
    // At five units a character a width of 20 holds four, so "Ann left" becomes "Ann " and "left".
    chat->SetWidth(20.0f);
    chat->Relayout();
    EXPECT_EQ(chat->GetLines()[1].rows.size(), 2u) << "the width's change wraps again";
}

TEST_F(GameChatTest, MessagesStayShownThenFadeAndShowAllBringsThemBack)
{
    chat->AddLine(u"old", u"");
    chat->Update(5.0f);
    chat->AddLine(u"new", u"");
    // The old message has now had 5 + 1 = 6 s, its full time, and begins to fade; the new one has
    // had 1 s.
    chat->Update(1.0f);
    EXPECT_FALSE(chat->GetLines()[0].shown);
    EXPECT_TRUE(chat->GetLines()[1].shown);
    // Half of the 3 s fade: 1 - 1.5 / 3 = 0.5.
    chat->Update(1.5f);
    EXPECT_NEAR(chat->GetLines()[0].alpha, 0.5f, 1e-5f);
    chat->Update(10.0f);
    EXPECT_EQ(chat->GetLines()[0].alpha, 0.0f) << "clamped at 0 and kept";
    EXPECT_EQ(chat->GetLines().size(), 2u);

    // Opened chat window: a message added stays until it closes, then takes 6 s and 3 s.
    chat->SetCompact(false);
    chat->ShowAllLines();
    EXPECT_TRUE(chat->GetLines()[0].shown);
    EXPECT_FLOAT_EQ(chat->GetLines()[0].timeLeft, GameChat::kShownAtLeast);
    chat->AddLine(u"while open", u"");
    // Ten times the usual 6 s, to show that the time does not run while the window is open.
    chat->Update(60.0f);
    EXPECT_TRUE(chat->GetLines()[2].shown);
    chat->SetCompact(true);
    // The steps stop just short of each limit and then pass it: 5.9 and 6.1 around the 6 s shown,
    // 2.9 and 3.1 around the 3 s fade.
    chat->Update(5.9f);
    EXPECT_TRUE(chat->GetLines()[2].shown);
    chat->Update(0.2f);
    EXPECT_FALSE(chat->GetLines()[2].shown);
    chat->Update(2.9f);
    EXPECT_GT(chat->GetLines()[2].alpha, 0.0f);
    chat->Update(0.2f);
    EXPECT_EQ(chat->GetLines()[2].alpha, 0.0f);
}

TEST_F(GameChatTest, DrawingGoesUpFromTheNewestWithShadowsAndSkipsFadedMessages)
{
    chat->SetWidth(31.0f);
    chat->AddLine(u"gone", u"");
    // The first step uses up the shown time and the second the fade, so this message is at alpha 0
    // when the others arrive.
    chat->Update(6.0f);
    chat->Update(3.0f);
    chat->AddLine(u"ab cd ef", u"");
    chat->AddLine(u"<pvp>Ann</pvp>", u"");
    ChatTestFont::Calls().clear();
    chat->Draw();
    // Line step (20 + 3) / 2; the newest message at the origin, the one before above it.
    const float step = 11.5f;
    // A row draws all its shadows, one unit right and down, before its texts, so no shadow covers
    // a letter. Empty segments are drawn too. The text after "Ann" starts at 100 + 3 * 5 = 115.
    // The extra 5 is the gap between messages and is taken once, not per row: "ef" lies at 483.5
    // and "ab cd " at 472. A component of 0.1 gives 25, as 25.5 is cut down.
    const struct
    {
        std::u16string text;
        float x, y;
        Color4i colour;
    } expected[] = {
        {u"", 101.0f, 501.0f, {0, 0, 0, 204}},
        {u"Ann", 101.0f, 501.0f, {0, 0, 0, 204}},
        {u"", 116.0f, 501.0f, {0, 0, 0, 204}},
        {u"", 100.0f, 500.0f, {255, 255, 255, 255}},
        {u"Ann", 100.0f, 500.0f, {255, 25, 25, 255}},
        {u"", 115.0f, 500.0f, {255, 255, 255, 255}},
        {u"ef", 101.0f, 500.0f - step - 5.0f + 1.0f, {0, 0, 0, 204}},
        {u"ef", 100.0f, 500.0f - step - 5.0f, {255, 255, 255, 255}},
        {u"ab cd ", 101.0f, 500.0f - 2 * step - 5.0f + 1.0f, {0, 0, 0, 204}},
        {u"ab cd ", 100.0f, 500.0f - 2 * step - 5.0f, {255, 255, 255, 255}},
    };
    const std::vector<ChatTestFont::Drawn>& calls = ChatTestFont::Calls();
    // Also guards the loop below, which indexes the expected list by the number of recorded calls.
    ASSERT_EQ(calls.size(), std::size(expected)) << "the faded message is not drawn";
    for (size_t i = 0; i < calls.size(); ++i)
    {
        EXPECT_EQ(calls[i].text, expected[i].text) << i;
        EXPECT_FLOAT_EQ(calls[i].x, expected[i].x) << i;
        EXPECT_FLOAT_EQ(calls[i].y, expected[i].y) << i;
        EXPECT_EQ(calls[i].colour, expected[i].colour) << i;
    }
}
