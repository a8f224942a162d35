// The question windows: a dialog on a question layout named by its creator whose buttons answer
// "ok" or "cancel". The plain window answers by the dialog base's rules, on the release of its
// buttons; the function window (FuncYesNoDialog) hands the answer and a value to a function on the
// first event of its buttons (the press). The biome-entry question also answers "retry", and the
// return-home question titles itself. A question whose layout lacks an answering button of each
// kind ("ok" or "yes", "cancel" or "no") is not shown.
#pragma once

#include "Source/Game/hud/Dialog.h"
#include "core/SimpleVariant.h"

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>

class engRequest;

class YesNoDialog : public Dialog
{
public:
    // Shown with the show animation; the layout is not cached.
    explicit YesNoDialog(const String& layoutName) : Dialog(layoutName, true, false) {}
    bool CanBeShown() const override
    {
        return (FindElement("ok") || FindElement("yes")) && (FindElement("cancel") || FindElement("no"));
    }

protected:
    // Whether the request's sender is named name (without regard to case); an element's "init"
    // announcement is no request of it.
    static bool SenderIs(const engRequest& request, std::string_view name);
};

class FuncYesNoDialog : public YesNoDialog
{
public:
    using AnswerFunction = std::function<void(bool answer, SimpleVariant value)>;

    explicit FuncYesNoDialog(const String& layoutName) : YesNoDialog(layoutName) {}
    ~FuncYesNoDialog() override = default;

    // Set before an answer can arrive.
    void SetAnswerFunction(AnswerFunction function) { m_function = std::move(function); }
    void SetValue(const SimpleVariant& value) { m_value = value; }
    const SimpleVariant& GetValue() const { return m_value; }

    // Any event of "ok" or "yes" answers "ok", of "cancel" or "no" "cancel".
    uint32_t OnRequest(const engRequest& request) override;
    // "ok": the function with true and the value, the window stays for its owner to remove;
    // "cancel": the function with false and the value, and the window closes.
    void OnResult(uint32_t result) override;

private:
    AnswerFunction m_function;
    SimpleVariant m_value;
};

// The question before entering a biome: "retry" on the release of its button besides the answers.
class BiomeEnterDialog : public YesNoDialog
{
public:
    explicit BiomeEnterDialog(const String& layoutName) : YesNoDialog(layoutName) {}
    uint32_t OnRequest(const engRequest& request) override;
};

// The question before returning home: its "title" reads the text of "ReturnToHome".
class ReturnToHomeDialog : public YesNoDialog
{
public:
    explicit ReturnToHomeDialog(const String& layoutName) : YesNoDialog(layoutName) {}
    void Show() override;
};
