// A sign the player places in the world and writes a text on; the HUD lists the signs as map
// marks.
// The shortened text goes to the label's "text" element, the full text to the HUD's list of sign
// texts by cell (ISignList) once the HUD installs one.
#pragma once

#include "Source/Game/items/ItemEntity.h"

#include <cstdint>
#include <string>

class SignEntity : public ItemEntity
{
public:
    // The longest text the label shows whole; a longer one shows its first nine characters and "..".
    static constexpr size_t kShownLength = 9;

    // The label's request that sets a text.
    static constexpr int32_t kTextRequest = 9;

    SignEntity();
    // Takes the sign's cell out of the HUD's sign list.
    ~SignEntity() override;

    // Stores the text and shows it on the label (once its layout is made), shortened; then
    // registers the full text at the sign's cell in the HUD's sign list.
    void SetText(const std::u16string& text);
    std::u16string GetText() const { return m_text; }
    const std::u16string& GetShownText() const { return m_shownText; }

    // The HUD's counters of the marks list: raised when the player jumps to this sign, and when
    // the player jumps to another one.
    int32_t GetUseCount() const { return m_useCount; }
    void SetUseCount(int32_t count) { m_useCount = count; }
    int32_t GetIdleCount() const { return m_idleCount; }
    void SetIdleCount(int32_t count) { m_idleCount = count; }
    // Set when another player wrote the sign's text.
    bool HasNewTextMark() const { return m_newTextMark != 0; }
    void SetNewTextMark(bool on) { m_newTextMark = on ? 1 : 0; }
    // A sign with the flag stays out of the HUD's marks list.
    bool IsSkipped() const { return m_skip != 0; }
    void SetSkipped(bool skip) { m_skip = skip ? 1 : 0; }

    // The text (int32 count of its characters plus the NUL, then one 32-bit unit each), the use
    // and idle counts (int32 each), then the placed entity's record.
    void SaveState(IByteStream& stream) override;
    // Mirrors SaveState, then applies the text. False at the first failed read.
    bool LoadState(IByteStream& stream) override;

private:
    std::u16string m_text;
    std::u16string m_shownText;
    int32_t m_useCount = 0;
    int32_t m_idleCount = 0;
    uint8_t m_newTextMark = 0;
    uint8_t m_skip = 0;
};
