// The layout input field: character classes, the maximum length, caret editing and blinking.
#include "framework/layout/engLayoutInput.h"

#include "Tarnex/src/IEngine.h"
#include "framework/engBaseObject.h"
#include "framework/engDraw.h"
#include "framework/engFont.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutFactoryManager.h"

#include <algorithm>
#include <cmath>

// Keeps the typed text in m_input as UTF-16, apart from m_text, the placeholder shown while the
// field is empty and without focus. Characters pass through OnCharEvent, which joins surrogate
// halves, to Insert, which tests them before changing the text; keys edit at m_caretIndex. After
// such an edit the caret is set, the change is announced, and RefreshText has the text widget lay
// out m_input in place of the placeholder. Indices count UTF-16 units, and SetCaret clamps them
// and works out the caret's place on the line, so it must run after m_input has changed.
ENG_LAYOUT_CLASS(engLayoutInput, "input");

namespace
{
constexpr float kInputDegreesToRadians = 0.017453292f;

// A character above 0xFFFF takes two UTF-16 units, a high surrogate followed by a low one. Caret
// moves and deletions use these two tests to keep such a pair whole.
bool InputIsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool InputIsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Letters of the scripts the game's texts are written in: Latin (with its extensions), Greek,
// Cyrillic, Armenian, Hebrew, Arabic, the Japanese kana, Chinese ideographs and Korean syllables.
bool InputIsLetter(char32_t c)
{
    if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))
        return true;
    if (c == 0xAA || c == 0xB5 || c == 0xBA)
        return true;
    // The multiplication sign (0xD7) and the division sign (0xF7) lie among the accented Latin
    // letters but are not letters.
    if (c >= 0xC0 && c <= 0x24F)
        return c != 0xD7 && c != 0xF7;
    struct InputLetterRange
    {
        char32_t first, last;
    };
    // Both ends belong to a range, so a single letter such as 0x386 is a range with equal ends.
    // The whole table is scanned, so its order does not matter.
    static constexpr InputLetterRange kLetterRanges[] = {
        {0x370, 0x373},   {0x376, 0x377},   {0x37B, 0x37D},   {0x386, 0x386},   {0x388, 0x3FF},
        {0x400, 0x481},   {0x48A, 0x52F},   {0x531, 0x556},   {0x561, 0x587},   {0x5D0, 0x5EA},
        {0x620, 0x64A},   {0x671, 0x6D3},   {0x1E00, 0x1FFF}, {0x3041, 0x3096}, {0x30A1, 0x30FA},
        {0x3400, 0x4DBF}, {0x4E00, 0x9FFF}, {0xAC00, 0xD7A3}, {0xF900, 0xFAFF}, {0x20000, 0x2FFFF},
    };
    for (const InputLetterRange& range : kLetterRanges)
        if (c >= range.first && c <= range.last)
            return true;
    return false;
}
} // namespace

engLayoutInput::engLayoutInput()
{
    // The text widget takes no input and has no update; the field does both.
    m_flags |= (1u << kFlagUpdatable) | (1u << kFlagPointerAware) | (1u << kFlagConsumesPresses);
}

engLayoutInput::~engLayoutInput() = default;

bool engLayoutInput::TypeAccepts(int32_t type, char32_t character)
{
    // Only the ASCII digits count; digits of other scripts are refused by the restricted types.
    const bool digit = character >= U'0' && character <= U'9';
    switch (type)
    {
    case kAnyCharacter: return true;
    case kDigits: return digit;
    case kDigitsLettersSpace: return digit || character == U' ' || InputIsLetter(character);
    case kLettersSpace: return character == U' ' || InputIsLetter(character);
    // The type is stored unchecked by SetType and LoadXml, so an unknown number ends here and the
    // field takes no typed character.
    default: return false;
    }
}

void engLayoutInput::SetCaretImage(const std::string& name)
{
    if (name == m_caretImageName)
        return;
    m_caretImageName = name;
    if (name.empty())
        m_caretImage.Release();
    else
    {
        m_caretImage.Load(name);
        if (IsPrecached())
            m_caretImage.Precache();
    }
    UpdateCaretScale();
}

void engLayoutInput::SetType(int32_t type)
{
    // Text already typed may not suit the new type, so it is dropped, even when the type is the
    // same as before. No change is announced.
    m_type = type;
    m_input.clear();
    // The caret goes back into the emptied text, where the next character is inserted.
    SetCaret(0);
    RefreshText();
}

void engLayoutInput::SetMaxLength(int32_t length)
{
    // 0 means no limit. A negative length lets nothing be typed, since Insert treats it as 0,
    // while text set by request is cut only at a positive length.
    m_maxLength = length;
    m_input.clear();
    SetCaret(0);
    RefreshText();
}

void engLayoutInput::SetCaretOffset(const vec2f& offset)
{
    if (offset == m_caretOffset)
        return;
    m_caretOffset = offset;
    // The offset itself is added in OnDraw; this call restarts the blink and works out the caret
    // position again.
    SetCaret(m_caretIndex);
}

void engLayoutInput::SetCaret(int32_t index)
{
    const int32_t length = static_cast<int32_t>(m_input.size());
    // The caret stays inside the text and never between the halves of a surrogate pair.
    index = std::clamp(index, 0, length);
    // An index inside a pair moves forward past it: in a letter followed by a pair, index 2
    // becomes 3.
    if (index > 0 && index < length && InputIsLowSurrogate(m_input[size_t(index)]) &&
        InputIsHighSurrogate(m_input[size_t(index) - 1]))
        ++index;
    m_caretIndex = index;
    // Each call starts a new blink phase with the caret shown, so it stays visible while the user
    // types or moves it.
    m_blinkTimer = kBlinkPhase;
    m_caretVisible = 1;
    if (index <= 0 || !m_font)
    {
        m_caretPosition = vec2f(0, 0);
        return;
    }
    const std::u16string_view text(m_input);
    float x = 0;
    if (index < length)
    {
        const std::u16string_view left = text.substr(0, size_t(index));
        const int32_t leftWidth = m_font->GetTextWidth(left);
        if (text[size_t(index) - 1] == u' ')
            x = static_cast<float>(leftWidth);
        else
        {
            // The caret sits in the middle of any overlap of the two parts.
            const int32_t rightWidth = m_font->GetTextWidth(text.substr(size_t(index)));
            // The parts measured separately can be wider than the whole text. With left 30, right
            // 25 and whole 51, the overlap is 4 and the caret goes to 30 - 2 = 28.
            const int32_t overlap = leftWidth + rightWidth - m_font->GetTextWidth(text);
            x = static_cast<float>(leftWidth - overlap / 2);
        }
    }
    else
        x = static_cast<float>(m_font->GetTextWidth(text));
    // The position already includes the world and text scale, so OnDraw adds it to the text's
    // origin without scaling it again.
    m_caretPosition = vec2f(x * m_world.GetScale().x * m_scaleX, 0);
}

void engLayoutInput::NotifyTextChanged() { Notify(kRequestCustom, engRequestParam(m_input)); }

void engLayoutInput::RefreshText()
{
    if (!m_focused && m_input.empty())
        return;
    // The text widget lays out m_text, so the typed text stands in for it during Rebuild and the
    // placeholder is put back afterwards. An empty field without focus returned above and keeps
    // its placeholder layout.
    const std::u16string placeholder = m_text;
    m_text = m_input;
    engLayoutText::Rebuild();
    m_text = placeholder;
}

// Gives the number of units to step back over: 2 for a complete pair, 1 otherwise, even for a lone
// half. At index 0 it still answers 1, so callers test for the start of the text first.
int32_t engLayoutInput::UnitsBefore(int32_t index) const
{
    if (index >= 2 && InputIsLowSurrogate(m_input[size_t(index) - 1]) &&
        InputIsHighSurrogate(m_input[size_t(index) - 2]))
        return 2;
    return 1;
}

// The forward counterpart of UnitsBefore; callers make sure that index is below the length.
int32_t engLayoutInput::UnitsAt(int32_t index) const
{
    if (size_t(index) + 1 < m_input.size() && InputIsHighSurrogate(m_input[size_t(index)]) &&
        InputIsLowSurrogate(m_input[size_t(index) + 1]))
        return 2;
    return 1;
}

// Takes one character in two forms: its one or two UTF-16 units, which are stored and looked up in
// the font, and its full code, which is tested against the type. A failed test returns before
// m_input changes, and nothing is announced.
void engLayoutInput::Insert(std::u16string_view units, char32_t character)
{
    // A space skips the glyph test, so it can be typed even when the font has no glyph for it.
    if (character != U' ')
    {
        if (!m_font)
            return;
        for (char16_t unit : units)
            if (!m_font->HasGlyph(unit))
                return;
    }
    // The text never grows past the maximum length, a pair taking both of its units.
    if (m_maxLength != 0 && m_input.size() + units.size() > static_cast<size_t>(std::max(m_maxLength, 0)))
        return;
    if (!TypeAccepts(m_type, character))
        return;
    const int32_t at = std::clamp(m_caretIndex, 0, static_cast<int32_t>(m_input.size()));
    // The width test needs the whole resulting text, so the insertion is made on a copy and a
    // refusal leaves m_input as it was.
    std::u16string candidate = m_input;
    candidate.insert(size_t(at), units);
    // Width 0 means no limit. The text must stay strictly narrower: at scale 0.5 a text 400 wide
    // measures 200 and is refused in a field of width 200.
    if (m_width != 0 && m_font &&
        !(static_cast<float>(m_width) > static_cast<float>(m_font->GetTextWidth(candidate)) * m_scaleX))
        return;
    m_input = std::move(candidate);
    SetCaret(at + static_cast<int32_t>(units.size()));
    NotifyTextChanged();
    RefreshText();
}

void engLayoutInput::OnCharEvent(int32_t character)
{
    const char32_t c = static_cast<char32_t>(character);
    if (InputIsHighSurrogate(c))
    {
        // A high half waits for the next event; a second high half replaces the first.
        m_pendingHigh = static_cast<char16_t>(c);
        return;
    }
    if (InputIsLowSurrogate(c))
    {
        // Half a pair alone is no character.
        if (!m_pendingHigh)
            return;
        const char16_t pair[2] = {m_pendingHigh, static_cast<char16_t>(c)};
        m_pendingHigh = 0;
        // For example 0xD83D and 0xDE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        const char32_t full = 0x10000 + ((char32_t(pair[0]) - 0xD800) << 10) + (c - 0xDC00);
        Insert(std::u16string_view(pair, 2), full);
        return;
    }
    // An ordinary character drops a high half that was still waiting, so it cannot join a later
    // low half. Codes above 0xFFFF, which include negative ones after the cast, are ignored.
    m_pendingHigh = 0;
    if (c > 0xFFFF)
        return;
    const char16_t unit = static_cast<char16_t>(c);
    Insert(std::u16string_view(&unit, 1), c);
}

void engLayoutInput::OnKeyEvent(int32_t key, int32_t state)
{
    if (state == 0)
        return;
    const int32_t length = static_cast<int32_t>(m_input.size());
    // OnCustomRequest replaces m_input and sets the caret itself only with focus, so the index is
    // clamped before it is used to reach into the text.
    const int32_t index = std::clamp(m_caretIndex, 0, length);
    switch (key)
    {
    case kKeyBackspace:
        if (index > 0)
        {
            const int32_t units = UnitsBefore(index);
            // A pair goes as a whole: with a letter and a pair before the caret at 3, units 1 and
            // 2 are erased and the caret lands on 1.
            m_input.erase(size_t(index - units), size_t(units));
            SetCaret(index - units);
            NotifyTextChanged();
            RefreshText();
        }
        break;
    case kKeyEnter: DropFocus(); break;
    case kKeyEnd: SetCaret(length); break;
    case kKeyHome: SetCaret(0); break;
    case kKeyLeft:
        if (index > 0)
            SetCaret(index - UnitsBefore(index));
        break;
    case kKeyRight:
        if (index < length)
            SetCaret(index + UnitsAt(index));
        break;
    case kKeyDelete:
        if (index < length)
        {
            m_input.erase(size_t(index), size_t(UnitsAt(index)));
            // The index stays the same, but the text to its right has changed, and with it the
            // overlap that SetCaret measures.
            SetCaret(index);
            NotifyTextChanged();
            RefreshText();
        }
        break;
    default: break;
    }
}

void engLayoutInput::DropFocus()
{
    if (m_layout)
        m_layout->SetFocus(static_cast<engLayoutObject*>(nullptr));
}

bool engLayoutInput::HasOnlyVirtualKeyboard() const
{
    IEngine* engine = engGetEngine();
    // True only when a virtual keyboard is the sole kind present. Without an engine the answer is
    // false, so callers may use engGetEngine() after a true result.
    return engine && !engine->HasInputDevice(kKeyboardDevice) && engine->HasInputDevice(kVirtualKeyboardDevice);
}

void engLayoutInput::OnFocusChanged(bool on)
{
    // Repeated calls with the same state do nothing, so the caret is not moved to the end again.
    if ((m_focused != 0) == on)
        return;
    m_focused = on ? 1 : 0;
    if (on)
    {
        SetCaret(static_cast<int32_t>(m_input.size()));
        m_refreshPending = 1;
    }
    else if (m_input.empty())
        engLayoutText::Rebuild();
    // With focus this replaces the placeholder by the typed text, even an empty one. When an empty
    // field loses focus it does nothing, and the placeholder laid out just above stays.
    RefreshText();
    engLayoutText::Arrange();
    if (HasOnlyVirtualKeyboard())
    {
        if (on)
            engGetEngine()->EnableInputDevice(kVirtualKeyboardDevice);
        else
            engGetEngine()->DisableInputDevice(kVirtualKeyboardDevice);
    }
}

void engLayoutInput::OnPointerButton(int32_t button, bool pressed)
{
    if (button != 0 || !pressed)
        return;
    // The caret goes to the end of the text wherever the field was pressed.
    SetCaret(static_cast<int32_t>(m_input.size()));
    Notify(kRequestEvent, engRequestParam::FromText("click"));
}

void engLayoutInput::OnUpdate(float dt)
{
    if (m_refreshPending)
    {
        // Gaining focus asks for one more layout on the next update; the flag is cleared first so
        // that it happens once.
        m_refreshPending = 0;
        RefreshText();
    }
    if (m_blinkTimer > 0)
    {
        m_blinkTimer -= dt;
        if (m_blinkTimer < 0)
        {
            m_caretVisible = m_caretVisible ? 0 : 1;
            m_blinkTimer = kBlinkPhase;
        }
    }
    // When the virtual keyboard has been closed while the field has focus, the field gives the
    // focus up.
    if (m_focused && HasOnlyVirtualKeyboard() && !engGetEngine()->IsInputDeviceEnabled(kVirtualKeyboardDevice))
        DropFocus();
}

void engLayoutInput::OnDraw()
{
    if (!m_focused && m_input.empty())
    {
        engLayoutText::OnDraw();
        return;
    }
    if (m_runCount == 0 || !m_font)
        return;
    const vec2f worldScale = m_world.GetScale();
    const float angle = m_world.GetAngle();
    const vec2f scale(m_scaleX * worldScale.x, m_scaleY * worldScale.y);
    const vec2f first(m_runs[0].x, m_runs[0].y);
    // The origin is rounded to whole pixels: 10.4 becomes 10 and 10.5 becomes 11. The shadow and
    // the caret start from this same point, so they keep their distance from the text.
    const vec2f origin(std::floor(m_world.GetPosition().x + first.x + 0.5f),
                       std::floor(m_world.GetPosition().y + first.y + 0.5f));
    if (m_effectType == kEffectShadow)
    {
        ApplyDrawColor(Color4i(0, 0, 0, m_effectValue));
        // The shadow lies 2 units right and down, scaled with the text and turned by the negative
        // angle: at scale 1 and 90 degrees, (2, 2) becomes (2, -2). It is drawn first so that the
        // text covers it.
        const float radians = (360.0f - angle) * kInputDegreesToRadians;
        const float dx = 2 * m_scaleX, dy = 2 * m_scaleY;
        const vec2f shadow(dx * std::cos(radians) - dy * std::sin(radians),
                           dx * std::sin(radians) + dy * std::cos(radians));
        m_font->DrawText(origin + shadow, m_input, angle, scale);
    }
    ApplyDrawColor();
    m_font->DrawText(origin, m_input, angle, scale);

    if (!m_focused || !m_caretVisible)
        return;
    const vec2f anchor(std::floor(m_caretPosition.x + 0.5f) + origin.x,
                       std::floor(m_caretPosition.y + 0.5f) + origin.y);
    const int32_t alpha = static_cast<int32_t>(GetAlpha() * 255);
    const float lineHeight = static_cast<float>(m_font->GetHeight());
    engDraw* draw = engDraw::Instance();
    if (m_caretImage.IsLoaded())
    {
        draw->SetColor(Color4i(255, 255, 255, alpha));
        // The picture is placed at half the line's height, and the offset is scaled along with the
        // text.
        m_caretImage.DrawScaled(vec2f(anchor.x + m_caretOffset.x * scale.x,
                                      anchor.y + lineHeight * scale.y * 0.5f + m_caretOffset.y * scale.y),
                                0.0f, m_caretScale, 0);
    }
    else
    {
        draw->SetColor(Color4i(0, 0, 0, alpha));
        draw->DrawLine(anchor, vec2f(anchor.x, anchor.y + lineHeight * GetBounds().GetAxisY().y));
    }
}

void engLayoutInput::UpdateCaretScale()
{
    if (!m_caretImage.IsLoaded() || !m_caretImage.Precache())
        return;
    const vec2i picture = m_caretImage.GetSize();
    // The picture's larger side is fitted to the smaller scaled side of the widget, keeping its
    // proportions. A picture of 16 by 32 with a = 200 and b = 40 gets 40 / 32 = 1.25 and is drawn
    // 20 by 40. A picture without size returns early, which avoids dividing by 0.
    const int32_t larger = std::max(picture.x, picture.y);
    if (larger <= 0)
        return;
    const vec2f worldScale = m_world.GetScale();
    const float a = m_scaleX * worldScale.x * m_size.x;
    const float b = m_scaleY * worldScale.y * m_size.y;
    const float s = std::min(a, b) / static_cast<float>(larger);
    m_caretScale = vec2f(s, s);
}

void engLayoutInput::OnArranged(int)
{
    // The caret position and scale depend on the text scale and the world scale, so both are
    // worked out again after arranging.
    SetCaret(m_caretIndex);
    UpdateCaretScale();
}

bool engLayoutInput::OnLoadResources()
{
    // This also precaches the caret picture; a failure there does not change the result returned
    // below.
    UpdateCaretScale();
    return engLayoutText::OnLoadResources();
}

bool engLayoutInput::OnUnloadResources()
{
    m_caretImage.Unload();
    return true;
}

void engLayoutInput::OnCustomRequest(const engRequest& request)
{
    if (request.id != kRequestCustom)
        return;
    std::u16string text;
    if (!request.value.ToWString(text))
    {
        // A value that does not read as text is a question, answered by announcing the current
        // text.
        NotifyTextChanged();
        return;
    }
    // Text set from outside (a paste, a saved name) is cut at the maximum length, never between
    // the halves of a surrogate pair.
    if (m_maxLength > 0 && text.size() > static_cast<size_t>(m_maxLength))
    {
        // With a limit of 5 and four letters followed by a pair, unit 4 is a high half, so only
        // the four letters are kept. The limit is at least 1 here, so keep - 1 is a valid index.
        size_t keep = static_cast<size_t>(m_maxLength);
        if (InputIsHighSurrogate(text[keep - 1]))
            --keep;
        text.resize(keep);
    }
    m_input = std::move(text);
    // This lays out the placeholder, which stays if the new text is empty and the field has no
    // focus; otherwise RefreshText replaces it with the new text.
    engLayoutText::Rebuild();
    RefreshText();
    engLayoutText::Arrange();
    if (m_focused)
        SetCaret(static_cast<int32_t>(m_input.size()));
}

void engLayoutInput::CollectResources(std::vector<std::string>& list)
{
    if (!m_caretImageName.empty())
        list.push_back(m_caretImageName);
}

void engLayoutInput::LoadXml(const engXmlNode& element)
{
    engLayoutText::LoadXml(element);
    // The fields are filled directly because SetType and SetMaxLength would also clear the typed
    // text.
    element.GetAttributeInt("type", m_type);
    element.GetAttributeInt("maxlen", m_maxLength);
    // The caret picture's name comes from data: one relative path inside the data folders.
    std::string caret;
    if (ReadFileName(element, "caret", caret) && !caret.empty())
        SetCaretImage(caret);
    if (const char* offset = element.GetAttributeText("offset"))
    {
        std::vector<double> parts;
        // The offset changes only when the attribute holds exactly two numbers.
        if (ParseNumbers(offset, parts) && parts.size() == 2)
            m_caretOffset = vec2f(static_cast<float>(parts[0]), static_cast<float>(parts[1]));
    }
}

void engLayoutInput::SaveXml(engXmlNode& element) const
{
    engLayoutText::SaveXml(element);
    // Defaults are left out of the file, and so is a negative maximum length.
    if (m_type != 0)
        element.SetAttributeInt("type", m_type);
    if (m_maxLength > 0)
        element.SetAttributeInt("maxlen", m_maxLength);
    if (!m_caretImageName.empty())
        element.SetAttribute("caret", m_caretImageName.c_str());
    if (m_caretOffset != vec2f(0, 0))
        element.SetAttribute2f("offset", m_caretOffset.x, m_caretOffset.y);
}

void engLayoutInput::CopyFrom(const engLayoutObject& object)
{
    engLayoutText::CopyFrom(object);
    const auto& source = static_cast<const engLayoutInput&>(object);
    // As in the saved form, only settings that differ from the defaults are copied, so the target
    // may keep its own. The typed text is not taken over here.
    if (source.m_type != 0)
        m_type = source.m_type;
    if (source.m_maxLength > 0)
        m_maxLength = source.m_maxLength;
    // The name has to pass as a data file name here too, as the name read from a layout file does.
    if (!source.m_caretImageName.empty() && IsDataFileName(source.m_caretImageName))
        SetCaretImage(source.m_caretImageName);
    if (source.m_caretOffset != vec2f(0, 0))
        m_caretOffset = source.m_caretOffset;
}
