// The sign window: its field's text, Enter and Escape on the press, the pending answer returned
// before any request.
#include "Source/Game/menus/SignDialog.h"
#include "core/HashString.h"
#include "framework/layout/engLayoutInput.h"
#include "tests/Game/menus/MenuTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// Each test here drives a real SignDialog over a three-element layout: it posts an edit or a key,
// calls Update and reads the answer that Update returns. The answer is zero while the window is
// open and the hash of the button's name once it is answered.
class SignDialogTest : public menutest::MenuTest
{
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        Layout("extra_dialBlue", "<obj class=\"input\" name=\"text\" var=\"text\" center=\"512|384\" size=\"200|30\" />"
                                 "<obj class=\"button\" name=\"ok\" var=\"ok\" size=\"40|40\" />"
                                 "<obj class=\"button\" name=\"cancel\" var=\"cancel\" size=\"40|40\" />");
    }
    // Imitates the player's edit by queuing a custom request with the field as its sender, so the
    // window learns of it through its requests and not by a direct call.
    static void Type(SignDialog& window, const std::u16string& text)
    {
        engLayoutObject* field = window.FindElement("text");
        window.GetLayout()->PushRequest(field, engLayoutObject::kRequestCustom, "text", engRequestParam(text));
    }
};

TEST_F(SignDialogTest, EnterAndEscapeAnswerOnThePressWithTheTextTypedSoFar)
{
    struct Case
    {
        int32_t key;
        const char* answer;
    };
    // 13 and 27 are the key codes of Enter and Escape. Each case takes a new window, because an
    // answered one keeps its answer.
    for (const Case& c : {Case{13, "ok"}, Case{27, "cancel"}})
    {
        Ref<SignDialog> window(new SignDialog());
        window->Show();
        EXPECT_TRUE(window->GetText().empty()) << "no sign: an empty text";
        Type(*window, u"North gate");
        EXPECT_EQ(window->Update(0.0f), 0u);
        EXPECT_EQ(window->GetText(), u"North gate");
        window->OnKey(c.key, false);
        EXPECT_EQ(window->Update(0.0f), 0u) << "a release does nothing";
        window->OnKey(c.key, true);
        // Edits after the answer are not looked at; the answer comes every frame.
        Type(*window, u"changed");
        // Three frames show that reading the answer does not use it up.
        for (int frame = 0; frame < 3; ++frame)
            EXPECT_EQ(window->Update(0.0f), HashString(c.answer).Hash()) << c.answer;
        EXPECT_EQ(window->GetText(), u"North gate");
    }
}

TEST_F(SignDialogTest, ShowingPutsTheTextIntoTheFieldAndFocusesIt)
{
    Ref<SignDialog> window(new SignDialog());
    // The text is set before Show, because Show is what copies it into the field.
    window->SetText(u"kept");
    window->Show();
    auto* field = dynamic_cast<engLayoutInput*>(window->FindElement("text"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->GetInputText(), u"kept") << "without a sign the window shows the text it has";
    EXPECT_EQ(window->GetLayout()->GetFocus(), field);
}
} // namespace
