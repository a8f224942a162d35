// The question windows whose answer goes to delegates their opener binds: an answer delegate told
// of every result, an "ok" and a "cancel" delegate, and a value handed to them. They answer on the
// first event of their buttons (the press). The text-input question keeps the line typed into its
// "input" element as its value.
#pragma once

#include "Source/Game/menus/YesNoDialog.h"
#include "core/IContainer.h"
#include "core/SimpleVariant.h"

#include <cstdint>
#include <memory>

class DelegateYesNoDialog : public YesNoDialog
{
public:
    explicit DelegateYesNoDialog(const String& layoutName) : YesNoDialog(layoutName) {}
    ~DelegateYesNoDialog() override = default;

    // Each delegate is owned by the dialog; null clears it. The answer delegate takes the result
    // id (uint32_t) and the value, the others the value (a SimpleVariant).
    void SetAnswerDelegate(IContainer* delegate) { m_answer.reset(delegate); }
    void SetOkDelegate(IContainer* delegate) { m_ok.reset(delegate); }
    void SetCancelDelegate(IContainer* delegate) { m_cancel.reset(delegate); }
    void SetValue(const SimpleVariant& value) { m_value = value; }
    const SimpleVariant& GetValue() const { return m_value; }

    // Any event of "ok" answers "ok", of "cancel" "cancel".
    uint32_t OnRequest(const engRequest& request) override;
    // The answer delegate first, with the result and a copy of the value; then on "ok" the ok
    // delegate (the window stays open for its owner to remove), on "cancel" the cancel delegate
    // and the window closes. Other results reach only the answer delegate; a delegate not set is
    // skipped.
    void OnResult(uint32_t result) override;

private:
    std::unique_ptr<IContainer> m_answer;
    std::unique_ptr<IContainer> m_ok;
    std::unique_ptr<IContainer> m_cancel;
    SimpleVariant m_value;
};

class TextInputDialog : public DelegateYesNoDialog
{
public:
    explicit TextInputDialog(const String& layoutName) : DelegateYesNoDialog(layoutName) {}

    // Shows the window and gives "input" the focus.
    void Show() override;
    // A text typed into "input" becomes the value; then the answers of the delegate window.
    uint32_t OnRequest(const engRequest& request) override;
};
