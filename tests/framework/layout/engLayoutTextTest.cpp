// The text widget: placeholders, runs from colour tags, line breaks and wrapping, expansion,
// effects, attributes and requests.
#include "framework/layout/engLayoutText.h"
#include "framework/engXml.h"
#include "framework/layout/engLayout.h"
#include "tests/framework/layout/TextWidgetTestSupport.h"
#include "tests/support/AllocationProbe.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
class TextWidgetTest : public TextWidgetFixture
{
protected:
    engLayoutText* Text(const std::u16string& text, int32_t width = 0)
    {
        widget.reset(Make<engLayoutText>("text"));
        widget->Init();
        EXPECT_TRUE(widget->Precache());
        widget->SetWidth(width);
        widget->SetText(text);
        return widget.get();
    }
    std::vector<std::u16string> RunTexts() const
    {
        std::vector<std::u16string> texts;
        for (int i = 0; i < widget->GetRunCount(); ++i)
            texts.push_back(widget->GetRun(i).text);
        return texts;
    }
    std::unique_ptr<engLayoutText> widget;
};

using Texts = std::vector<std::u16string>;
} // namespace

TEST_F(TextWidgetTest, PlaceholdersTakeTheirArgumentsInAscendingOrder)
{
    engLayoutText* text = Text(u"Hello %1, %10 and %2");
    text->SetArgument(1, u"Bob");
    text->SetArgument(2, u"%1");
    // "%10" is changed by argument 1 first; text inserted by argument 2 is not scanned again by 1.
    EXPECT_EQ(RunTexts(), Texts{u"Hello Bob, Bob0 and %1"});
    EXPECT_EQ(text->GetArgument(2), u"%1");
    EXPECT_EQ(text->GetArgument(3), u"");
    EXPECT_EQ(text->GetText(), u"Hello %1, %10 and %2") << "the text itself keeps its placeholders";
}

TEST_F(TextWidgetTest, ArgumentsSetInAnyOrderShowInTheOrderOfTheirNumbers)
{
    // Each case sets its arguments in the order given, a number set again replaces its text, and
    // the widget shows and answers the last text of each. Placeholders are put in by ascending
    // number whatever the order set: a text that holds another's placeholder shows it when its
    // number comes after that one.
    struct Case
    {
        std::vector<std::pair<int32_t, std::u16string>> set;
        std::u16string shown;
    };
    const Case cases[] = {
        {{{3, u"c"}, {1, u"a"}, {2, u"b"}}, u"a b c %4 %5"},
        {{{5, u"e"}, {4, u"d"}, {3, u"c"}, {2, u"b"}, {1, u"a"}}, u"a b c d e"},
        {{{2, u"a text longer than the short buffer"}, {1, u"x"}, {2, u"y"}}, u"x y %3 %4 %5"},
        {{{1, u"a"}, {4, u"d"}, {2, u"b"}, {4, u""}, {3, u"c"}}, u"a b c  %5"},
        {{{2, u"%1"}, {1, u"a"}}, u"a %1 %3 %4 %5"},
        {{{3, u"%2"}, {1, u"%3"}, {2, u"b"}}, u"%2 b %2 %4 %5"},
        {{{5, u"%4"}, {4, u"%3"}, {3, u"%2"}, {2, u"%1"}, {1, u"a"}, {3, u"c"}}, u"a %1 c %3 %4"},
    };
    for (const Case& c : cases)
    {
        engLayoutText* text = Text(u"%1 %2 %3 %4 %5");
        for (const auto& [n, value] : c.set)
            text->SetArgument(n, value);
        std::u16string shown;
        for (const std::u16string& run : RunTexts())
            shown += run;
        EXPECT_EQ(shown, c.shown);
        for (int32_t n = 1; n <= 5; ++n)
        {
            // The last text set for the number, if any.
            const std::u16string* last = nullptr;
            for (const auto& [m, value] : c.set)
                if (m == n)
                    last = &value;
            EXPECT_EQ(text->GetArgument(n), last ? *last : std::u16string()) << n;
            EXPECT_EQ(text->HasArgument(n, last ? *last : std::u16string()), last != nullptr) << n;
        }
    }
}

TEST_F(TextWidgetTest, AFreshTextHasNoArgumentsAndItsFirstShortOnesTakeNoStorage)
{
    engLayoutText* first = Text(u"%1 of %2");
    first->SetArgument(1, u"a long text of the first widget");
    first->SetArgument(2, u"2");
    // The next widget starts with no arguments of its own: an argument set to an empty text is
    // set, one never set is not.
    engLayoutText* text = Text(u"%1 of %2");
    EXPECT_FALSE(text->HasArgument(1, u""));
    EXPECT_FALSE(text->HasArgument(1, u"a long text of the first widget"));
    EXPECT_EQ(RunTexts(), Texts{u"%1 of %2"});
    const std::u16string seven = u"7", nine = u"9";
    testsupport::allocprobe::Arm();
    text->SetArgument(2, nine);
    text->SetArgument(1, seven);
    EXPECT_EQ(testsupport::allocprobe::Disarm(), 0);
    EXPECT_EQ(RunTexts(), Texts{u"7 of 9"});
    text->SetArgument(1, u"");
    EXPECT_TRUE(text->HasArgument(1, u""));
    EXPECT_EQ(RunTexts(), Texts{u" of 9"});
}

TEST_F(TextWidgetTest, TagsCutTheTextIntoRunsAndStrayBracketsLeaveIt)
{
    struct Case
    {
        const char16_t* text;
        Texts runs;
    };
    const Case cases[] = {
        {u"a<red>b</red>c", {u"a", u"b", u"c"}},
        {u"<RED>x</Red>", {u"x", u""}},
        // A "<" that no ">" follows is deleted.
        {u"a < b", {u"a  b"}},
        {u"x<", {u"x"}},
        // A tag that no colour tag names is taken out with its brackets.
        {u"a <unknown>b</unknown>", {u"a ", u"b", u""}},
        // From a "<" to the first ">" after it is one tag, other "<" inside included.
        {u"1 < 2 <red>c", {u"1 ", u"c"}},
        {u"x<y<red>z", {u"x", u"z"}},
        {u"<<red>>", {u">"}},
        // "<>" names the rest of the text as its tag; the rest stays as text.
        {u"<>x<", {u"x"}},
        {u"a<>red", {u"a", u"red"}},
        {u"a<>br", {u"a", u"br"}},
        {u"</red>plain", {u"plain"}},
    };
    for (const Case& c : cases)
    {
        Text(c.text);
        EXPECT_EQ(RunTexts(), c.runs) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
    }
    Text(u"a<>red");
    EXPECT_EQ(widget->GetRun(1).style.flags, engColorTag::kColor) << "the rest after <> is the tag's name";
    Text(u"a<>br");
    EXPECT_EQ(widget->GetRun(0).lineEnd, 1);
    Text(u"1 < 2 <red>c");
    EXPECT_EQ(widget->GetRun(1).style.flags, 0) << "the red tag was inside the unknown one";

    Text(u"a<red>b<big>c</red>d</big>e");
    ASSERT_EQ(widget->GetRunCount(), 5);
    EXPECT_EQ(widget->GetRun(0).style.flags, 0) << "untagged text has the base style";
    EXPECT_EQ(widget->GetRun(1).style.flags, engColorTag::kColor);
    EXPECT_EQ(widget->GetRun(1).style.red, 255);
    EXPECT_EQ(widget->GetRun(2).style.flags, engColorTag::kScale) << "the newest open style is in force";
    EXPECT_EQ(widget->GetRun(3).style.flags, engColorTag::kScale) << "closing red removes red, big stays";
    EXPECT_EQ(widget->GetRun(4).style.flags, 0);

    // With red open twice around big, a closing red removes the older red: the newer one is in
    // force after it.
    Text(u"<red>a<big>b<red>c</red>d</big>e");
    ASSERT_EQ(RunTexts(), (Texts{u"a", u"b", u"c", u"d", u"e"}));
    EXPECT_EQ(widget->GetRun(3).style.flags, engColorTag::kColor);
    EXPECT_EQ(widget->GetRun(4).style.flags, engColorTag::kColor);
}

TEST_F(TextWidgetTest, AnArgumentHoldingItsOwnPlaceholderIsPutInOnce)
{
    engLayoutText* text = Text(u"a%1b%1");
    text->SetArgument(1, u"%1");
    EXPECT_EQ(RunTexts(), Texts{u"a%1b%1"});
    text->SetArgument(1, u"<%1>");
    EXPECT_EQ(RunTexts(), (Texts{u"a", u"b", u""}));
}

TEST_F(TextWidgetTest, TheRunAfterAMidLineTagFollowsTheTextLessOneSpace)
{
    // "ab" is 20 pixels wide and does not end with a space: the next run starts a space (5) back.
    Text(u"ab<red>cd");
    ASSERT_EQ(widget->GetRunCount(), 2);
    EXPECT_FLOAT_EQ(widget->GetRun(1).x - widget->GetRun(0).x, 15.0f);
    EXPECT_FLOAT_EQ(widget->GetRun(1).y, widget->GetRun(0).y);
    EXPECT_FLOAT_EQ(widget->GetTextSize().x, 35.0f);
    // A run that ends with a space keeps its full width.
    Text(u"ab <red>cd");
    EXPECT_FLOAT_EQ(widget->GetRun(1).x - widget->GetRun(0).x, 25.0f);
}

TEST_F(TextWidgetTest, AWordFitsWithinOnePixelOverTheWidth)
{
    // "aa" is 20 pixels: it ends the first line of a 19-pixel width, not of an 18-pixel one.
    Text(u"aa bb", 19);
    EXPECT_EQ(RunTexts(), (Texts{u"aa", u"bb"}));
    Text(u"aa bb", 18);
    EXPECT_EQ(RunTexts(), Texts{u"aa bb"});
}

TEST_F(TextWidgetTest, NumbersThatCannotBeReadKeepTheirDefaults)
{
    engXml xml;
    ASSERT_TRUE(xml.Parse(R"(<obj class="text" string="none" width="wide" expand="x" align="1"/>)"));
    widget.reset(Make<engLayoutText>("text"));
    widget->LoadXml(xml.GetRoot());
    EXPECT_EQ(widget->GetStringId(), -1);
    EXPECT_EQ(widget->GetWidth(), 0);
    EXPECT_EQ(widget->GetExpand(), 0);
    EXPECT_EQ(widget->GetAlign(), 1);
}

TEST_F(TextWidgetTest, LineBreaksEndLines)
{
    Text(u"a<br>b");
    ASSERT_EQ(RunTexts(), (Texts{u"a", u"b"}));
    EXPECT_EQ(widget->GetRun(0).lineEnd, 1);
    EXPECT_FLOAT_EQ(widget->GetRun(1).y - widget->GetRun(0).y, 20.0f) << "one line of 20 pixels lower";
    EXPECT_FLOAT_EQ(widget->GetTextSize().y, 40.0f);

    // A break before any text is lost: the first word stays on the first line.
    Text(u"<br>word");
    ASSERT_EQ(RunTexts(), (Texts{u"word"}));
    EXPECT_FLOAT_EQ(widget->GetTextSize().y, 20.0f);

    widget->SetSpacing(6);
    Text(u"a<br>b");
    widget->SetSpacing(6);
    EXPECT_FLOAT_EQ(widget->GetRun(1).y - widget->GetRun(0).y, 26.0f);
}

TEST_F(TextWidgetTest, WordsWrapAtTheWidth)
{
    // 40 + 5 + 40 = 85 pixels fit in 100; the third word goes to the next line.
    Text(u"aaaa bbbb cccc", 100);
    EXPECT_EQ(RunTexts(), (Texts{u"aaaa bbbb", u"cccc"}));
    EXPECT_EQ(widget->GetRun(0).lineEnd, 1);

    // A word wider than the width stays whole on its line, overflowing.
    Text(u"abcdefghijklmno", 100);
    EXPECT_EQ(RunTexts(), Texts{u"abcdefghijklmno"});
    EXPECT_FLOAT_EQ(widget->GetTextSize().x, 150.0f);

    // A tagged piece whose first word does not fit moves to the next line whole.
    Text(u"aaaaaaa <red>bbbbbbbbbbbb cc</red>", 100);
    EXPECT_EQ(RunTexts(), (Texts{u"aaaaaaa ", u"bbbbbbbbbbbb cc", u""}));
    EXPECT_EQ(widget->GetRun(0).lineEnd, 1);

    // Without a width nothing wraps.
    Text(u"aaaa bbbb cccc dddd eeee", 0);
    EXPECT_EQ(widget->GetRunCount(), 1);
}

TEST_F(TextWidgetTest, LanguagesWithoutSpacesWrapAtAnyCharacter)
{
    engLayoutText::SetCharacterWrap(true);
    Text(u"abcdefghijkl", 50);
    engLayoutText::SetCharacterWrap(false);
    // The shortest prefix wider than the width plus one ends each line.
    EXPECT_EQ(RunTexts(), (Texts{u"abcdef", u"ghijkl"}));
}

TEST_F(TextWidgetTest, LongPiecesBreakIntoSeveralLinesOfTheirMeasuredWidth)
{
    struct Case
    {
        bool characterWrap;
        std::u16string text;
        Texts lines;
    };
    const Case cases[] = {
        {false, u"aaaa bbbb cccc dddd eeee ffff", {u"aaaa bbbb", u"cccc dddd", u"eeee ffff"}},
        // Each line is the shortest prefix wider than 51 pixels, without the spaces at its ends.
        {true, u"abc def ghi jkl ", {u"abc de", u"f ghi j", u"kl"}},
    };
    for (const Case& c : cases)
    {
        engLayoutText::SetCharacterWrap(c.characterWrap);
        Text(c.text, c.characterWrap ? 50 : 100);
        engLayoutText::SetCharacterWrap(false);
        EXPECT_EQ(RunTexts(), c.lines);
        for (int i = 0; i < widget->GetRunCount(); ++i)
            EXPECT_FLOAT_EQ(widget->GetRun(i).width,
                            float(font->GetTextWidth(std::u16string_view(widget->GetRun(i).text))))
                << i;
    }
}

TEST_F(TextWidgetTest, AlignmentPlacesTheBlockAndEachLine)
{
    Text(u"aaaa<br>bb");
    widget->SetSize(100, 100);
    widget->SetAlign(1 + (1 << 15));
    EXPECT_EQ(widget->GetHorizontalAlign(), 1);
    EXPECT_EQ(widget->GetVerticalAlign(), 1);
    // Block 40 x 40 centred in 100 x 100 around the widget's centre; the short line centred in it.
    EXPECT_FLOAT_EQ(widget->GetRun(0).x, -20.0f);
    EXPECT_FLOAT_EQ(widget->GetRun(0).y, -20.0f);
    EXPECT_FLOAT_EQ(widget->GetRun(1).x, -10.0f);
    widget->SetHorizontalAlign(2);
    EXPECT_EQ(widget->GetAlign(), 2 + (1 << 15));
    EXPECT_FLOAT_EQ(widget->GetRun(1).x, 30.0f);
}

TEST_F(TextWidgetTest, ExpandModesSizeTheWidget)
{
    Text(u"abcdefghij<br>abcdefghij<br>abcdefghij");
    widget->SetExpand(3);
    EXPECT_EQ(widget->GetSize(), vec2f(100, 60));
    EXPECT_FALSE(widget->GetFlag(engLayoutObject::kFlagResizable));
    widget->SetExpand(0);
    EXPECT_EQ(widget->GetSize(), vec2f(30, 30));
    EXPECT_TRUE(widget->GetFlag(engLayoutObject::kFlagResizable));

    // Expand 4 on a 20 x 20 box shrinks the text into 30 x 30.
    widget->SetSize(20, 20);
    widget->SetExpand(4);
    EXPECT_LE(widget->GetTextSize().x, 30.001f);
    EXPECT_LE(widget->GetTextSize().y, 30.001f);
    EXPECT_NEAR(widget->GetTextScale().x, 0.3f, 0.001f);
}

TEST_F(TextWidgetTest, HeightScalesTheFont)
{
    Text(u"ab");
    widget->SetHeight(40);
    EXPECT_EQ(widget->GetTextScale(), vec2f(2, 2));
    EXPECT_EQ(widget->GetTextSize(), vec2f(40, 40));
}

TEST_F(TextWidgetTest, AttributesLoadAndSave)
{
    struct Case
    {
        const char* attributes;
        int32_t effectType, effectValue;
        const char* saved;
    };
    const Case cases[] = {
        {R"(shadow="128" effectType="4")", 1, 128, R"(effectType="1" effectValue="128")"},
        {R"(shadow="0" effectType="4" effectValue="9")", 0, 0, ""},
        {R"(effectType="4" effectValue="300")", 4, 255, R"(effectType="4" effectValue="255")"},
    };
    for (const Case& c : cases)
    {
        engXml xml;
        ASSERT_TRUE(xml.Parse((std::string("<obj class=\"text\" name=\"t\" ") + c.attributes + " />").c_str()));
        std::unique_ptr<engLayoutText> text(Make<engLayoutText>("text"));
        text->LoadXml(xml.GetRoot());
        EXPECT_EQ(text->GetEffectType(), c.effectType) << c.attributes;
        EXPECT_EQ(text->GetEffectValue(), c.effectValue) << c.attributes;
        engXml out;
        engXmlNode root = out.AddDeclaration("root");
        text->SaveXml(root);
        const std::string saved = out.ToString();
        EXPECT_EQ(saved.find("shadow"), std::string::npos);
        if (*c.saved)
            EXPECT_NE(saved.find(c.saved), std::string::npos) << saved;
        else
            EXPECT_EQ(saved.find("effectType"), std::string::npos) << saved;
    }

    engXml xml;
    ASSERT_TRUE(
        xml.Parse(R"(<obj class="text" name="t" expand="3" width="120" height="40" spacing="-2" align="2" />)"));
    std::unique_ptr<engLayoutText> text(Make<engLayoutText>("text"));
    text->LoadXml(xml.GetRoot());
    EXPECT_EQ(text->GetExpand(), 3);
    EXPECT_FALSE(text->GetFlag(engLayoutObject::kFlagResizable));
    EXPECT_EQ(text->GetWidth(), 120);
    EXPECT_EQ(text->GetHeight(), 40);
    EXPECT_EQ(text->GetSpacing(), -2);
    EXPECT_EQ(text->GetAlign(), 2);
}

TEST_F(TextWidgetTest, RequestsFillAndAnswerPlaceholders)
{
    engLayout layout;
    engLayoutText* text = Make<engLayoutText>("text");
    layout.AddChild(text, false, false);
    text->SetVar("label");
    text->Init();
    text->Precache();
    text->SetText(u"%1 of %2");
    text->DeliverRequest(nullptr, 10, engRequestParam(std::u16string(u"ten")));
    EXPECT_EQ(text->GetArgument(2), u"ten");
    EXPECT_EQ(text->GetRun(0).text, u"%1 of ten");
    layout.ClearRequests();
    text->DeliverRequest(nullptr, 10, engRequestParam());
    engRequest answer;
    ASSERT_TRUE(layout.PopRequest(answer));
    EXPECT_EQ(answer.id, 9) << "the answer always carries id 9";
    EXPECT_EQ(answer.value.GetText(), u"ten");
}

TEST_F(TextWidgetTest, ColourChangesReachRunsWithoutAColourOfTheirOwn)
{
    Text(u"a<red>b</red>");
    widget->SetColor(10, 20, 30);
    EXPECT_EQ(widget->GetRun(0).style.red, 10);
    EXPECT_EQ(widget->GetRun(1).style.red, 255);
}

TEST_F(TextWidgetTest, ShadowIsDrawnBlackBeneathTheText)
{
    Text(u"ab");
    widget->SetEffectType(engLayoutText::kEffectShadow);
    widget->SetEffectValue(100);
    widget->Arrange();
    EXPECT_EQ(widget->GetElementCount(), 4) << "shadowed glyphs count twice";
    engine.calls.clear();
    widget->Draw();
    const std::vector<std::string>& calls = engine.calls;
    auto colour = std::find(calls.begin(), calls.end(), "SetColor 0 0 0 100");
    ASSERT_NE(colour, calls.end());
    auto white = std::find(colour, calls.end(), "SetColor 255 255 255 255");
    ASSERT_NE(white, calls.end()) << "the text itself in the widget's colour, after its shadow";
    EXPECT_GE(std::count_if(colour, white, [](const std::string& c) { return c.rfind("Draw", 0) == 0; }), 2);
}

TEST_F(TextWidgetTest, ARisingNumberSendsItsSizeAndAllocatesNothingOnceShownAFewTimes)
{
    engLayout layout;
    engLayoutText* text = Make<engLayoutText>("text");
    layout.AddChild(text, false, false);
    text->SetVar("exp");
    text->Init();
    text->Precache();
    text->SetText(u"+%1");
    ASSERT_EQ(text->GetExpand(), engLayoutText::kExpandNotify);
    engRequest popped;
    const auto show = [&](int32_t amount) {
        text->DeliverRequest(nullptr, engLayoutObject::kRequestCustom, engRequestParam(amount));
        while (layout.PopRequest(popped))
        {
        }
    };
    // The first, longest number grows the text's buffers, and a few of them the queue's slots;
    // shorter and negative ones then fit.
    for (int i = 0; i < 10; ++i)
        show(123456);
    testsupport::allocprobe::Arm();
    for (int32_t amount : {12, 250, 3, -99, 100000, 1000})
        show(amount);
    EXPECT_EQ(testsupport::allocprobe::Disarm(), 0);
    EXPECT_EQ(text->GetRun(0).text, u"+1000");
    show(-99);
    EXPECT_EQ(text->GetArgument(1), u"-99") << "written as its conversion to text writes it";
    show(1000);
    // The size event of the last change: id 10 with the text's width and height.
    EXPECT_EQ(popped.id, engLayoutText::kSizeEvent);
    EXPECT_EQ(popped.sender, text);
    ASSERT_EQ(popped.value.GetKind(), engRequestParam::kList);
    ASSERT_EQ(popped.value.GetChildCount(), 2u);
    EXPECT_EQ(popped.value.GetChild(0).GetKind(), engRequestParam::kFloat);
    EXPECT_FLOAT_EQ(popped.value.GetChild(0).GetFloat(), text->GetTextSize().x);
    EXPECT_FLOAT_EQ(popped.value.GetChild(1).GetFloat(), text->GetTextSize().y);
    EXPECT_FLOAT_EQ(text->GetTextSize().x, 50.0f);
}
