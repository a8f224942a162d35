// The on-screen message lines of the running game, filtered by a category mask.
// Stand-in: AddMessage writes the message to the log as a warning and keeps it in the list of
// lines (the last 30); the update ages the lines and Draw writes those younger than 10 s at the
// top left in the default font, fading in their last second, each wrapped into rows that fit the
// screen's width; replacement by id and colours come with the heads-up display.
#pragma once

#include "core/BaseString.h"
#include "core/Singleton.h"

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

class Messager : public IInstance<Messager>
{
public:
    // The running game's instance; releasing it empties the lines.
    ~Messager() override;

    // One message line.
    struct MessageLine
    {
        // -1 is an ordinary line.
        int32_t id = -1;
        String text;
        // Seconds since it was added.
        float age = 0.0f;
        // The rows the text is drawn in, as byte ranges of the text, for the width wrapWidth
        // (-1: not broken yet). Kept, so that a steady frame measures and allocates nothing.
        std::vector<std::pair<uint32_t, uint32_t>> rows;
        int32_t wrapWidth = -1;
    };
    // The margin left of the lines and right of the longest row, in pixels.
    static constexpr float kLineLeft = 10.0f;
    // How long a line is shown, and the last part of it in which it fades.
    static constexpr float kLineLife = 10.0f;
    static constexpr float kLineFade = 1.0f;

    // id -1 is an ordinary message line.
    static void AddMessage(const String& text, int32_t id);
    // A line of a category (a bit value), added only while the running game's category mask
    // enables it.
    static void AddMessage(const String& text, int32_t id, int32_t category);
    // The lines added since the last Clear, oldest first (the last 30).
    static const std::vector<MessageLine>& GetLines();
    // Removes every line.
    static void Clear();

    void Update(float dt);
    // Draws the lines still shown, oldest first, one under the other, each in as many rows as
    // the width of the video mode needs (the default font's measure, a margin on either side).
    void Draw();
    // Breaks text into rows no wider than width as measure gives them: between words where the
    // words fit (the blanks at a break are left out), inside a word that alone is wider (between
    // two characters, never inside one). A row holds at least one character. Rows as byte ranges
    // [begin, end) of text; with a width of 0 or less the text is one row.
    static void BreakIntoRows(std::string_view text, int32_t width,
                              const std::function<int32_t(std::string_view)>& measure,
                              std::vector<std::pair<uint32_t, uint32_t>>& rows);
    void SetCategoryMask(int32_t mask) { m_categoryMask = mask; }
    int32_t GetCategoryMask() const { return m_categoryMask; }

private:
    int32_t m_categoryMask = 0;
};
