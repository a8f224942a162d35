// The one-line text entry widget of layouts: a text widget that keeps the edited text beside its
// own text, which stays the placeholder shown while the field is empty and not focused. It takes
// characters of a class up to a maximum length, edits with a few keys, shows a blinking caret and
// reports every change the user makes to its layout.
#pragma once

#include "framework/engImage.h"
#include "framework/layout/engLayoutText.h"

#include <cstdint>
#include <string>

class engLayoutInput : public engLayoutText
{
public:
    // Character classes (the type).
    enum Type : int32_t
    {
        kAnyCharacter = 0,
        kDigits = 1,
        kDigitsLettersSpace = 2,
        kLettersSpace = 3,
    };
    // The platform's virtual-key codes the field edits with.
    enum Key : int32_t
    {
        kKeyBackspace = 8,
        kKeyEnter = 13,
        kKeyEnd = 35,
        kKeyHome = 36,
        kKeyLeft = 37,
        kKeyRight = 39,
        kKeyDelete = 46,
    };
    // The caret shows and hides in phases of this many seconds.
    static constexpr float kBlinkPhase = 0.5f;
    // The engine's input-device kinds asked about the keyboard.
    static constexpr int kKeyboardDevice = 0;
    static constexpr int kVirtualKeyboardDevice = 1;

    engLayoutInput();
    ~engLayoutInput() override;

    virtual void SetCaretImage(const std::string& name);
    virtual const std::string& GetCaretImage() const { return m_caretImageName; }
    // Both empty the text (silently) and put the caret at its start.
    virtual void SetType(int32_t type);
    virtual int32_t GetType() const { return m_type; }
    virtual void SetMaxLength(int32_t length);
    virtual int32_t GetMaxLength() const { return m_maxLength; }
    virtual void SetCaretOffset(const vec2f& offset);
    virtual vec2f GetCaretOffset() const { return m_caretOffset; }
    virtual void SetCaret(int32_t index);
    // Queues event 9 with the whole text.
    virtual void NotifyTextChanged();
    // Rebuilds the runs from the edited text when the field is focused or holds text.
    virtual void RefreshText();

    void LoadXml(const engXmlNode& element) override;
    void SaveXml(engXmlNode& element) const override;
    void CollectResources(std::vector<std::string>& list) override;

    // The edited text (GetText gives the placeholder).
    const std::u16string& GetInputText() const { return m_input; }
    bool IsFocused() const { return m_focused != 0; }
    int32_t GetCaretIndex() const { return m_caretIndex; }
    bool IsCaretVisible() const { return m_caretVisible != 0; }
    vec2f GetCaretPosition() const { return m_caretPosition; }
    vec2f GetCaretScale() const { return m_caretScale; }
    // Whether the class of the type takes the character (the font is not asked).
    static bool TypeAccepts(int32_t type, char32_t character);

protected:
    void CopyFrom(const engLayoutObject& source) override;
    void OnUpdate(float dt) override;
    void OnDraw() override;
    void OnPointerButton(int32_t button, bool pressed) override;
    void OnFocusChanged(bool on) override;
    void OnKeyEvent(int32_t key, int32_t state) override;
    void OnCharEvent(int32_t character) override;
    bool OnLoadResources() override;
    bool OnUnloadResources() override;
    void OnCustomRequest(const engRequest& request) override;
    void OnArranged(int runCount) override;

    void UpdateCaretScale();
    // Inserts the units (one character, or a surrogate pair) at the caret when every rule allows.
    void Insert(std::u16string_view units, char32_t character);
    // The number of units of the character before / at the index (2 for a surrogate pair).
    int32_t UnitsBefore(int32_t index) const;
    int32_t UnitsAt(int32_t index) const;
    void DropFocus();
    bool HasOnlyVirtualKeyboard() const;

    std::string m_caretImageName;
    engImage m_caretImage;
    int32_t m_type = kAnyCharacter;
    int32_t m_maxLength = 0;
    uint32_t m_focused = 0;
    std::u16string m_input;
    uint8_t m_caretVisible = 0;
    int32_t m_caretIndex = 0;
    vec2f m_caretPosition{0, 0};
    vec2f m_caretScale{1, 1};
    vec2f m_caretOffset{0, 0};
    float m_blinkTimer = 0;
    uint8_t m_refreshPending = 0;
    // The first half of a surrogate pair, waiting for the second.
    char16_t m_pendingHigh = 0;
};
