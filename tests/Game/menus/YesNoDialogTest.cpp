// The question windows: which button event answers what in each kind, what their functions and
// delegates receive, the text-input value, the biome-entry "retry", the return-home title and the
// dialog base's text-key setter.
#include "Source/Game/menus/YesNoDialog.h"
#include "Source/Game/menus/DelegateYesNoDialog.h"
#include "core/Container.h"
#include "core/HashString.h"
#include "tests/Game/menus/MenuTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Opens question windows of several kinds on one shared layout, sends them button events and
// checks what their updates answer and what reaches their callbacks. SetUp lays out the screen
// named "question", the name the windows are constructed with. Event queues a request on the
// layout and runs one update, whose return value is the answer: the hash of a button's name, or 0
// when that update gave none. Callbacks are seen through Log or through vectors captured by
// lambdas, which are declared before the window so that they outlive it.
const uint32_t kOk = HashString("ok").Hash();
const uint32_t kCancel = HashString("cancel").Hash();
const uint32_t kRetry = HashString("retry").Hash();

// The buttons are 80 wide and SetUp places them 150 apart, so their areas do not overlap: "ok"
// spans 60 to 140 and "yes" 210 to 290. A pointer placed on one button is therefore not on
// another.
std::string Button(const char* name, int x)
{
    return std::string("<obj class=\"button\" name=\"") + name + "\" var=\"" + name + "\" center=\"" +
           std::to_string(x) + "|400\" size=\"80|40\" />";
}

// Keeps the delegate calls as text in the order they came, so that one comparison checks which
// delegates ran, in what order and with which value. The containers are given its address, so it
// has to live as long as the window can call them.
struct Log
{
    std::vector<std::string> calls;
    // A result that is neither of the two known hashes becomes "answer other", so a wrong hash
    // fails the comparison instead of passing for an answer. With kOk and the value 3 the entry is
    // "answer ok 3".
    void OnAnswer(uint32_t result, const SimpleVariant& value)
    {
        calls.push_back((result == kOk       ? "answer ok "
                         : result == kCancel ? "answer cancel "
                                             : "answer other ") +
                        std::string(value.ToString(String(), ',').c_str()));
    }
    // A value whose text is empty still leaves the space after the word, which is why the
    // text-input test expects "ok " for a window with nothing typed.
    void OnOk(const SimpleVariant& value)
    {
        calls.push_back("ok " + std::string(value.ToString(String(), ',').c_str()));
    }
    void OnCancel(const SimpleVariant& value)
    {
        calls.push_back("cancel " + std::string(value.ToString(String(), ',').c_str()));
    }
};

class YesNoDialogTest : public menutest::MenuTest
{
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        // The layout holds the buttons of all the kinds at once, so a button that a kind gives no
        // answer for can still be pressed, and the result of 0 comes from the window and not from
        // a missing element.
        Layout("question",
               "<obj class=\"text\" name=\"title\" var=\"title\" center=\"512|200\" size=\"300|40\" />" +
                   Button("ok", 100) + Button("yes", 250) + Button("cancel", 400) + Button("no", 550) +
                   Button("retry", 700) +
                   "<obj class=\"input\" name=\"input\" var=\"input\" center=\"512|300\" size=\"300|40\" />");
    }
    // One event of the element as the layout queues it, then one update: the update's answer.
    static uint32_t Event(Dialog& dialog, const char* name, const char* event, bool hovered = true)
    {
        engLayoutObject* element = dialog.FindElement(name);
        // ASSERT_NE needs a function returning void, so the missing element is recorded as a
        // failure here and the return of 0 below avoids using the null pointer.
        EXPECT_NE(element, nullptr) << name;
        if (!element)
            return 0;
        const vec2f at = element->GetWorldPosition();
        // The pointer moves first, so that the hover state is settled before the event is handled;
        // -900 lies outside all the elements.
        dialog.GetLayout()->HandleInput(engLayoutObject::kMove,
                                        hovered ? vec2i(static_cast<int32_t>(at.x), static_cast<int32_t>(at.y))
                                                : vec2i(-900, -900));
        // Drops whatever the move has queued, which leaves the event pushed next as the only
        // request the update finds. Clearing after the push would lose the event itself.
        dialog.GetLayout()->ClearRequests();
        dialog.GetLayout()->PushRequest(element, engLayoutObject::kRequestEvent, name,
                                        engRequestParam::FromText(event));
        return dialog.Update(0.0f);
    }
    // Stands for the player's typing: the whole text goes in as one custom request of the input
    // element, and the update lets the window take it. A failed ASSERT_NE leaves this function
    // only, and the calling test goes on.
    static void Typed(Dialog& dialog, const std::u16string& text)
    {
        engLayoutObject* input = dialog.FindElement("input");
        ASSERT_NE(input, nullptr);
        dialog.GetLayout()->PushRequest(input, engLayoutObject::kRequestCustom, "input", engRequestParam(text));
        dialog.Update(0.0f);
    }
};
} // namespace

// One fresh window per case gets one event, and its result and closed state are checked together.
// A result of 0 does not by itself mean that nothing happened: releasing "no" in the plain window
// gives 0 and closes it, whereas pressing "no" in the function window gives kCancel and closes it
// in the same update.
TEST_F(YesNoDialogTest, EachKindAnswersItsButtonsOnThePressOrTheRelease)
{
    struct Case
    {
        const char* kind;
        const char* button;
        const char* event;
        uint32_t result;
        // In the table kOk goes with false and kCancel with true: accepting does not close the
        // window by itself, cancelling does.
        bool closed;
    };
    const Case cases[] = {
        // The plain window follows the base's rules: releases only.
        {"plain", "ok", "click", 0, false},
        {"plain", "yes", "unclick", kOk, false},
        {"plain", "no", "unclick", 0, true},
        // The function window answers on the press, "yes" and "no" included.
        {"func", "yes", "click", kOk, false},
        {"func", "ok", "click", kOk, false},
        {"func", "no", "click", kCancel, true},
        {"func", "retry", "click", 0, false},
        // The delegate window knows "ok" and "cancel" only; the others fall to the base's rules.
        {"delegate", "ok", "click", kOk, false},
        {"delegate", "cancel", "click", kCancel, true},
        {"delegate", "yes", "click", 0, false},
        {"delegate", "yes", "unclick", kOk, false},
        // The biome-entry window: "retry" on its release only.
        {"biome", "retry", "unclick", kRetry, false},
        {"biome", "retry", "click", 0, false},
        {"biome", "ok", "unclick", kOk, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.kind) + " " + c.button + " " + c.event);
        // Has to outlive the dialog, because the function window's lambda holds a reference to it.
        std::vector<bool> answers;
        Ref<Dialog> dialog;
        const String layout("question");
        if (std::string(c.kind) == "plain")
            dialog = new YesNoDialog(layout);
        else if (std::string(c.kind) == "func")
        {
            auto* func = new FuncYesNoDialog(layout);
            func->SetAnswerFunction([&answers](bool answer, SimpleVariant) { answers.push_back(answer); });
            dialog = func;
        }
        else if (std::string(c.kind) == "delegate")
            dialog = new DelegateYesNoDialog(layout);
        else
            dialog = new BiomeEnterDialog(layout);
        dialog->Show();
        EXPECT_TRUE(dialog->CanBeShown());
        EXPECT_EQ(Event(*dialog, c.button, c.event), c.result);
        EXPECT_EQ(dialog->IsClosed(), c.closed);
        // The plain window's "no" returned 0 in its own update, so its cancel can be seen only by
        // updating once more.
        if (c.closed)
        {
            EXPECT_EQ(dialog->Update(0.0f), kCancel) << "a closed window answers cancel from then on";
        }
        if (std::string(c.kind) == "func")
        {
            // The function runs once for an answer and not at all for a result of 0: "yes" gives
            // {true}, "no" gives {false} and "retry" leaves the list empty.
            EXPECT_EQ(answers, c.result == 0 ? std::vector<bool>{} : std::vector<bool>{c.result == kOk});
        }
    }
}

// Only the parent is updated here. Its update runs the child's, and a child that has answered is
// taken out of the parent, which the child count of 0 shows.
TEST_F(YesNoDialogTest, AFunctionWindowCallsItsFunctionOnceWithTheValue)
{
    Ref<Dialog> parent(new Dialog(String("question")));
    parent->SetShown(true);
    std::vector<std::pair<bool, int32_t>> answers;
    // The test holds no Ref to this window, so the pointer must not be used after the update in
    // which the parent removes it.
    auto* question = new FuncYesNoDialog(String("question"));
    question->SetAnswerFunction(
        [&answers](bool answer, SimpleVariant value) { answers.emplace_back(answer, value.AsInt(-1)); });
    question->SetValue(SimpleVariant(int32_t{5}));
    parent->AddChild(question);
    // The press answers; the parent removes the child at once, so the release reaches no one.
    engLayoutObject* yes = question->FindElement("yes");
    ASSERT_NE(yes, nullptr);
    // Press and release are both queued before the first update, as a quick click would leave
    // them. A window answering both would record {true, 5} twice.
    question->GetLayout()->PushRequest(yes, engLayoutObject::kRequestEvent, "yes", engRequestParam::FromText("click"));
    question->GetLayout()->PushRequest(yes, engLayoutObject::kRequestEvent, "yes",
                                       engRequestParam::FromText("unclick"));
    parent->Update(0.0f);
    EXPECT_EQ(parent->GetChildCount(), 0u);
    // Gives a leftover release the chance to call the function, which is why the answers are
    // compared only after this update.
    parent->Update(0.0f);
    EXPECT_EQ(answers, (std::vector<std::pair<bool, int32_t>>{{true, 5}}));
}

// The general answer delegate is expected before the one for the particular button, and an absent
// delegate does not hold back the other. With only the cancel delegate set, "cancel" gives just
// "cancel 3"; with only the ok delegate set, it gives no call.
TEST_F(YesNoDialogTest, DelegatesGetTheResultAndTheValueAndMissingOnesAreSkipped)
{
    struct Case
    {
        bool answer, ok, cancel;
        const char* button;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {true, true, true, "ok", {"answer ok 3", "ok 3"}},
        {true, true, true, "cancel", {"answer cancel 3", "cancel 3"}},
        {true, false, false, "ok", {"answer ok 3"}},
        {true, false, false, "cancel", {"answer cancel 3"}},
        {false, true, false, "cancel", {}},
        {false, false, true, "cancel", {"cancel 3"}},
    };
    for (const Case& c : cases)
    {
        Log log;
        Ref<DelegateYesNoDialog> question(new DelegateYesNoDialog(String("question")));
        if (c.answer)
            question->SetAnswerDelegate(new Container<Log, void(uint32_t, const SimpleVariant&)>(&log, &Log::OnAnswer));
        if (c.ok)
            question->SetOkDelegate(new Container<Log, void(const SimpleVariant&)>(&log, &Log::OnOk));
        if (c.cancel)
            question->SetCancelDelegate(new Container<Log, void(const SimpleVariant&)>(&log, &Log::OnCancel));
        // Set before the event, because the delegates run inside the update that Event makes.
        question->SetValue(SimpleVariant(int32_t{3}));
        question->Show();
        Event(*question, c.button, "click");
        EXPECT_EQ(log.calls, c.calls) << c.answer << c.ok << c.cancel << c.button;
    }
}

TEST_F(YesNoDialogTest, TheTextInputPassesTheLastTypedTextOrItsValueUnchanged)
{
    struct Case
    {
        std::vector<std::u16string> typed;
        // Null means that SetValue is not called at all, so the window keeps the value it was
        // built with.
        const char* preset;
        std::string expected;
    };
    // Of two texts typed in turn only the second is passed on. The input is UTF-16 and the logged
    // value UTF-8, so the single unit 00f6 is expected as the two bytes c3 b6.
    const Case cases[] = {
        {{u"first", u"sec\u00f6nd"}, nullptr, "ok sec\xc3\xb6nd"},
        {{}, nullptr, "ok "},
        {{}, "preset", "ok preset"},
    };
    for (const Case& c : cases)
    {
        Log log;
        Ref<TextInputDialog> question(new TextInputDialog(String("question")));
        question->SetOkDelegate(new Container<Log, void(const SimpleVariant&)>(&log, &Log::OnOk));
        if (c.preset)
            question->SetValue(SimpleVariant(c.preset));
        question->Show();
        // Checked before any event is sent: the player can type without first clicking into the
        // field.
        EXPECT_EQ(question->GetLayout()->GetFocus(), question->FindElement("input"));
        for (const std::u16string& text : c.typed)
            Typed(*question, text);
        EXPECT_EQ(Event(*question, "ok", "click"), kOk);
        EXPECT_EQ(log.calls, std::vector<std::string>{c.expected});
    }
}

TEST_F(YesNoDialogTest, TheReturnHomeTitleAndTextKeysComeFromTheStringTable)
{
    // Both texts are in the table before the window exists, since the title is looked up without
    // any further call from the test.
    engLocal::Instance()->SetText("ReturnToHome", u"Go home?");
    engLocal::Instance()->SetText("SomeKey", u"Some text");
    Ref<ReturnToHomeDialog> question(new ReturnToHomeDialog(String("question")));
    question->Show();
    // The cast gives null for an element of another type as well as for a missing one, so the
    // assertion below covers both.
    auto* title = dynamic_cast<engLayoutText*>(question->FindElement("title"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetArgument(1), u"Go home?");
    question->SetElementTextKey("title", "SomeKey");
    EXPECT_EQ(title->GetArgument(1), u"Some text");
    question->SetElementTextKey("title", "MissingKey");
    EXPECT_EQ(title->GetArgument(1), u"MissingKey") << "a key the table lacks gives the key";
}

// The closing "unclick" also shows that these two kinds answer a release that had no press before
// it, besides answering on the press.
TEST_F(YesNoDialogTest, AQuestionOpenedAsTheGameOpensItWaitsForThePlayersAnswer)
{
    // The running game opens a question by marking it shown; its layout then announces each of
    // its elements ("init"), the buttons too. No such announcement is an answer.
    for (const char* kind : {"func", "delegate"})
    {
        SCOPED_TRACE(kind);
        std::vector<bool> answers;
        Log log;
        Ref<Dialog> dialog;
        if (std::string(kind) == "func")
        {
            auto* func = new FuncYesNoDialog(String("question"));
            func->SetAnswerFunction([&answers](bool answer, SimpleVariant) { answers.push_back(answer); });
            dialog = func;
        }
        else
        {
            auto* question = new DelegateYesNoDialog(String("question"));
            // The general answer delegate is left out on purpose of the count at the end: with it,
            // one "ok" would log two calls instead of one.
            question->SetOkDelegate(new Container<Log, void(const SimpleVariant&)>(&log, &Log::OnOk));
            question->SetCancelDelegate(new Container<Log, void(const SimpleVariant&)>(&log, &Log::OnCancel));
            dialog = question;
        }
        dialog->SetShown(true);
        // An "init" taken for an answer would show within these updates as a non-zero result, a
        // recorded call or a closed window.
        for (int frame = 0; frame < 3; ++frame)
            EXPECT_EQ(dialog->Update(0.0f), 0u) << "frame " << frame;
        EXPECT_TRUE(answers.empty());
        EXPECT_TRUE(log.calls.empty());
        EXPECT_FALSE(dialog->IsClosed());
        // The player's release of "ok" answers.
        EXPECT_EQ(Event(*dialog, "ok", "unclick"), kOk);
        // Each kind fills only one of the two lists, so the sum counts the calls of whichever
        // callback is in use.
        EXPECT_EQ(answers.size() + log.calls.size(), 1u);
    }
}
