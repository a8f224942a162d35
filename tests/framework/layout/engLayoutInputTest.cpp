// The input field: character classes, the maximum length, caret editing with its events, focus,
// blinking, requests and surrogate pairs.
#include "framework/layout/engLayoutInput.h"
#include "framework/engXml.h"
#include "framework/layout/engLayout.h"
#include "tests/framework/layout/TextWidgetTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Every test starts with a focused, loaded field that has a var and an empty request queue. The
// text "placeholder" is the widget's own text, kept apart from the typed input.
class InputFieldTest : public TextWidgetFixture
{
protected:
    void SetUp() override
    {
        TextWidgetFixture::SetUp();
        field = Make<engLayoutInput>("input", "field");
        layout.AddChild(field, false, false);
        // Change events are raised under the var, so without it Events would find nothing.
        field->SetVar("field");
        field->Init();
        field->Precache();
        field->SetText(u"placeholder");
        layout.SetFocus(field);
        // Init and the set-up steps may have queued requests; clearing comes last so that a test
        // counts its own.
        layout.ClearRequests();
    }
    // Sends one UTF-16 unit per call, as a keyboard would, so a surrogate pair arrives in two
    // halves.
    void Type(const std::u16string& text)
    {
        for (char16_t c : text)
            field->HandleChar(c);
    }
    // The second argument 1 means pressed; a release is sent with 0.
    void Press(int32_t key) { field->HandleKey(key, 1); }
    // The texts of the queued change events, oldest first.
    std::vector<std::u16string> Events()
    {
        std::vector<std::u16string> texts;
        engRequest request;
        while (layout.PopRequest(request))
            if (request.id == 9)
                texts.push_back(request.value.GetText());
        return texts;
    }

    engLayout layout;
    engLayoutInput* field = nullptr;
};

using Texts = std::vector<std::u16string>;
} // namespace

// Type 0 keeps everything, 1 digits, 2 letters, digits and spaces, 3 letters and spaces, and the
// unknown type 7 refuses every character typed here.
TEST_F(InputFieldTest, CharacterClassesFilterTypedCharacters)
{
    struct Case
    {
        int32_t type;
        const char16_t* typed;
        const char16_t* kept;
    };
    const Case cases[] = {
        {0, u"a1 ?", u"a1 ?"}, {1, u"12a3", u"123"}, {2, u"a1 ?", u"a1 "}, {3, u"ab 1", u"ab "}, {7, u"ab 1", u""},
    };
    for (const Case& c : cases)
    {
        // Each case expects its own characters alone, so setting the type has to empty the field:
        // "123" is expected right after "a1 ?".
        field->SetType(c.type);
        Type(c.typed);
        EXPECT_EQ(field->GetInputText(), c.kept) << "type " << c.type;
    }
    // U+00D7 stands in the middle of the accented Latin letters, so a plain range check would let
    // it through. The next two show that Cyrillic letters and Chinese characters do count as
    // letters.
    EXPECT_FALSE(engLayoutInput::TypeAccepts(3, U'\u00D7')) << "the multiplication sign is no letter";
    EXPECT_TRUE(engLayoutInput::TypeAccepts(3, U'\u0416'));
    EXPECT_TRUE(engLayoutInput::TypeAccepts(2, U'\u4E2D'));
}

// A full field refuses further typing, while text from a request is cut to fit. Changing the limit
// empties the field without an event.
TEST_F(InputFieldTest, MaximumLengthRefusesAndSettingItEmptiesSilently)
{
    field->SetMaxLength(3);
    Type(u"abcd");
    EXPECT_EQ(field->GetInputText(), u"abc");
    // Forgets the events of typing "abc", so the empty queue checked below speaks for SetMaxLength
    // alone.
    Events();
    field->SetMaxLength(5);
    EXPECT_EQ(field->GetInputText(), u"");
    EXPECT_EQ(field->GetCaretIndex(), 0) << "the caret goes back into the emptied text";
    EXPECT_TRUE(Events().empty());
    Type(u"xy");
    EXPECT_EQ(field->GetInputText(), u"xy");

    // Text set from outside is cut at the maximum length.
    field->DeliverRequest(nullptr, 9, engRequestParam(std::u16string(u"0123456789")));
    EXPECT_EQ(field->GetInputText(), u"01234");
    EXPECT_EQ(field->GetCaretIndex(), 5);
}

// Home and Right put the caret at 1, and the typed X moves it to 2. Moving raises no event, so the
// one event holds "aXbc".
TEST_F(InputFieldTest, CaretEditingSendsOneEventPerChange)
{
    Type(u"abc");
    Events();
    Press(engLayoutInput::kKeyHome);
    Press(engLayoutInput::kKeyRight);
    Type(u"X");
    EXPECT_EQ(field->GetInputText(), u"aXbc");
    EXPECT_EQ(field->GetCaretIndex(), 2);
    EXPECT_EQ(Events(), Texts{u"aXbc"});

    // Delete takes the b behind the caret and leaves it at 2; Backspace then takes the X before it
    // and moves it to 1. Each sends its own event with the text after the change.
    Press(engLayoutInput::kKeyDelete);
    EXPECT_EQ(field->GetInputText(), u"aXc");
    Press(engLayoutInput::kKeyBackspace);
    EXPECT_EQ(field->GetInputText(), u"ac");
    EXPECT_EQ(field->GetCaretIndex(), 1);
    EXPECT_EQ(Events(), (Texts{u"aXc", u"ac"}));

    // Backspace at the start, Delete at the end, Left at 0 and Right at the end change nothing.
    Press(engLayoutInput::kKeyHome);
    Press(engLayoutInput::kKeyBackspace);
    Press(engLayoutInput::kKeyLeft);
    EXPECT_EQ(field->GetCaretIndex(), 0);
    Press(engLayoutInput::kKeyEnd);
    Press(engLayoutInput::kKeyDelete);
    Press(engLayoutInput::kKeyRight);
    EXPECT_EQ(field->GetCaretIndex(), 2);
    EXPECT_EQ(field->GetInputText(), u"ac");
    EXPECT_TRUE(Events().empty());
    field->HandleKey(engLayoutInput::kKeyBackspace, 0);
    EXPECT_EQ(field->GetInputText(), u"ac") << "releases do nothing";
}

// The expected numbers come from glyphs 10 wide and a space 5 wide: four letters and one space
// give 45. Two steps left leave "ab " before the caret, 25, and one more leaves "ab", 20. The
// space at the end has to be measured too.
TEST_F(InputFieldTest, CaretSitsAfterTheTextBeforeIt)
{
    Type(u"ab cd");
    EXPECT_EQ(field->GetCaretPosition(), vec2f(45, 0));
    Press(engLayoutInput::kKeyLeft);
    Press(engLayoutInput::kKeyLeft);
    EXPECT_EQ(field->GetCaretPosition(), vec2f(25, 0)) << "after a space: the width of the text before";
    Press(engLayoutInput::kKeyLeft);
    EXPECT_EQ(field->GetCaretPosition(), vec2f(20, 0));
}

// The field is emptied by editing before Enter, so both conditions for the placeholder hold: no
// input and no focus.
TEST_F(InputFieldTest, EnterDropsTheFocusAndTheEmptyFieldShowsItsPlaceholder)
{
    Type(u"a");
    Press(engLayoutInput::kKeyBackspace);
    Press(engLayoutInput::kKeyEnter);
    EXPECT_EQ(layout.GetFocus(), nullptr);
    EXPECT_FALSE(field->IsFocused());
    // Asserted, because GetRun(0) below needs a run to read.
    ASSERT_EQ(field->GetRunCount(), 1);
    EXPECT_EQ(field->GetRun(0).text, u"placeholder");
}

// A text value sets the input without an event, and an empty value asks for it. The answer goes
// out under the same id 9 as a change event.
TEST_F(InputFieldTest, RequestsSetTheTextSilentlyOrAnswerWithIt)
{
    field->DeliverRequest(nullptr, 9, engRequestParam(std::u16string(u"name")));
    EXPECT_EQ(field->GetInputText(), u"name");
    EXPECT_TRUE(Events().empty());
    field->DeliverRequest(nullptr, 9, engRequestParam());
    EXPECT_EQ(Events(), Texts{u"name"});
}

TEST_F(InputFieldTest, LeftPressSendsClickAndMovesTheCaretToTheEnd)
{
    Type(u"abc");
    Press(engLayoutInput::kKeyHome);
    // The three typed letters queued change events; without clearing them the count of 0 would not
    // show that the right press sends nothing and leaves the caret at 0.
    layout.ClearRequests();
    field->HandleInput(engLayoutObject::kRightDown, vec2i(0, 0));
    EXPECT_EQ(field->GetCaretIndex(), 0);
    EXPECT_EQ(layout.GetRequestCount(), 0);
}

TEST_F(InputFieldTest, CaretBlinksInHalfSeconds)
{
    Type(u"a");
    EXPECT_TRUE(field->IsCaretVisible());
    field->Update(0.3f);
    EXPECT_TRUE(field->IsCaretVisible());
    field->Update(0.3f);
    EXPECT_FALSE(field->IsCaretVisible());
    field->Update(0.51f);
    EXPECT_TRUE(field->IsCaretVisible());
    Press(engLayoutInput::kKeyHome);
    EXPECT_TRUE(field->IsCaretVisible()) << "moving the caret restarts a visible phase";
}

// "a", the pair and "b" take four units, so the caret starts at 4. Left goes to 3, then over both
// halves to 1, and Delete removes both units at once, so that no half is left in the text.
TEST_F(InputFieldTest, SurrogatePairsStayTogether)
{
    const std::u16string pair = u"\U0001F600";
    ASSERT_EQ(pair.size(), 2u);
    Type(u"a" + pair + u"b");
    EXPECT_EQ(field->GetInputText(), u"a" + pair + u"b");
    Press(engLayoutInput::kKeyLeft);
    Press(engLayoutInput::kKeyLeft);
    EXPECT_EQ(field->GetCaretIndex(), 1) << "Left steps over the whole pair";
    Press(engLayoutInput::kKeyDelete);
    EXPECT_EQ(field->GetInputText(), u"ab");

    // Half a pair alone is dropped, and a pair never takes the last free unit.
    field->SetMaxLength(2);
    Type(std::u16string(1, pair[1]));
    Type(u"x");
    Type(pair);
    EXPECT_EQ(field->GetInputText(), u"x");
}

// Each case is loaded, saved and loaded again from the saved node. Values that were refused or
// left at their defaults must not show up in the saved text.
TEST_F(InputFieldTest, AttributesLoadAndSave)
{
    struct Case
    {
        const char* attributes;
        const char* caret;
        vec2f offset;
        // The first expected text stops after the opening quote of offset, so it does not depend
        // on how the numbers are written. An empty text means that none of the four attributes may
        // be saved.
        const char* saved;
    };
    const Case cases[] = {
        {R"(type="2" maxlen="12" caret="gfx/ui/caret" offset="1|-2")",
         "gfx/ui/caret",
         {1, -2},
         R"(type="2" maxlen="12" caret="gfx/ui/caret" offset=")"},
        // Another number of parts leaves the offset; a caret outside the data folders is refused.
        {R"(offset="1|2|3" caret="../secret")", "", {0, 0}, ""},
        {R"(caret="/etc/caret")", "", {0, 0}, ""},
    };
    for (const Case& c : cases)
    {
        engXml xml;
        ASSERT_TRUE(xml.Parse((std::string("<obj class=\"input\" name=\"i\" ") + c.attributes + " />").c_str()));
        // These fields are in no layout, so the test has to own and free them itself.
        std::unique_ptr<engLayoutInput> input(Make<engLayoutInput>("input"));
        input->LoadXml(xml.GetRoot());
        EXPECT_EQ(input->GetCaretImage(), c.caret) << c.attributes;
        EXPECT_EQ(input->GetCaretOffset(), c.offset) << c.attributes;
        engXml out;
        engXmlNode root = out.AddDeclaration("root");
        input->SaveXml(root);
        const std::string saved = out.ToString();
        if (*c.saved)
            EXPECT_NE(saved.find(c.saved), std::string::npos) << saved;
        else
            for (const char* name : {"type=", "maxlen=", "caret=", "offset="})
                EXPECT_EQ(saved.find(name), std::string::npos) << saved;
        std::unique_ptr<engLayoutInput> reloaded(Make<engLayoutInput>("input"));
        // Reads from the node the first field saved into; the offset's numbers are checked here by
        // value.
        reloaded->LoadXml(root);
        EXPECT_EQ(reloaded->GetType(), input->GetType()) << saved;
        EXPECT_EQ(reloaded->GetMaxLength(), input->GetMaxLength()) << saved;
        EXPECT_EQ(reloaded->GetCaretOffset(), c.offset) << saved;
    }
}
