// The window in which the player writes the text of a sign, on the layout "extra_dialBlue": the
// sign's text in the input field "text", Enter answering "ok" and Escape "cancel" besides the
// window's buttons. The owner reads the text after an "ok".
#pragma once

#include "Source/Game/buildings/SignEntity.h"
#include "Source/Game/hud/Dialog.h"
#include "core/SafeRef.h"

#include <cstdint>
#include <string>

class SignDialog : public Dialog
{
public:
    bool CanBeShown() const override { return true; }
    SignDialog() : Dialog(String("extra_dialBlue"), true, false) {}

    // The sign being edited; cleared when the sign goes while the window is up.
    void SetSign(SignEntity* sign) { m_sign.Set(sign); }
    SignEntity* GetSign() const { return m_sign.Get(); }
    // Showing takes the sign's current text into the field, gives the field the input focus and
    // forgets an earlier answer.
    void Show() override;
    void SetShown(bool shown) override;
    bool OnKey(int32_t key, bool pressed) override;
    // A pending answer first; then the field's edits are kept as the text.
    uint32_t OnRequest(const engRequest& request) override;
    // The answer given by a key, every frame until the window is released; else the base answer.
    uint32_t Update(float dt) override;

    const std::u16string& GetText() const { return m_text; }
    // The text as the field would report it.
    void SetText(const std::u16string& text) { m_text = text; }

private:
    void Fill();

    SafeRef<SignEntity> m_sign;
    uint32_t m_pending = 0;
    std::u16string m_text;
};
