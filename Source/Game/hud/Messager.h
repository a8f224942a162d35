// The on-screen message lines of the running game, to the upper right of the screen: lines by id
// and category, replaced in place by id at most once a second, each shown for 10 seconds.
#pragma once

#include "core/BaseString.h"
#include "core/Color3i.h"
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
        // A negative id is an ordinary line; a line with an id of 0 or above is replaced in place
        // by later lines with the same id.
        int32_t id = -1;
        // The sender's category bits; 0 for a line that is shown whatever the mask.
        int32_t category = 0;
        String text;
        // Seconds until the line goes; kLineLife when it is added or replaced.
        float timeLeft = 10.0f;
        // While above 0 the line cannot be replaced; 1 s when it is added or replaced.
        float replaceGuard = 1.0f;
        // Whether its text was replaced since it was added.
        bool replaced = false;
        // The rows the text is drawn in, as byte ranges of the text, for the width wrapWidth
        // (-1: not broken yet). Kept, so that a steady frame measures and allocates nothing.
        std::vector<std::pair<uint32_t, uint32_t>> rows;
        int32_t wrapWidth = -1;
    };
    // The margin left of the longest row, in pixels.
    static constexpr float kLineLeft = 10.0f;
    // Every line ends this many pixels from the right edge of the screen.
    static constexpr float kLineRight = 110.0f;
    // Where the first line is written, and the distance of one line (or row) to the next.
    static constexpr float kLineTop = 350.0f;
    static constexpr float kLineStep = 15.0f;
    // How long a line is shown, and how long after it is added or replaced it keeps its text.
    static constexpr float kLineLife = 10.0f;
    static constexpr float kReplaceGuard = 1.0f;
    // The length above which each update drops the oldest line.
    static constexpr size_t kMaxLines = 30;
    // The rows a new line has room for: the drawing that breaks it allocates nothing.
    static constexpr size_t kReservedRows = 4;
    // The categories with colours of their own (compared as whole values).
    static constexpr int32_t kCategoryLoadError = 2;
    static constexpr int32_t kCategoryTrace = 4;
    static constexpr int32_t kCategoryFailedSearch = 8;

    // A line shown whatever the category mask (the game's own notices and errors). An id of 0 or
    // above replaces the text of the first line with that id, unless that line was added or
    // replaced less than a second ago (the new text is then dropped).
    static void AddMessage(const String& text, int32_t id);
    // A line of a category (a bit value), added only while the category mask has one of its bits;
    // nothing without the instance. Replacement by id as above.
    static void AddMessage(const String& text, int32_t id, int32_t category);
    // The lines, oldest first.
    static const std::vector<MessageLine>& GetLines();
    // Removes every line.
    static void Clear();

    // Drops the oldest line when more than kMaxLines are kept (one a call), then ages every line
    // by dt and removes those whose time is up.
    void Update(float dt);
    // Draws the lines oldest first from kLineTop down, each ending kLineRight pixels from the
    // right edge of the video mode, with its prefix ("+ " in a new line's first two seconds,
    // "... " in a replaced line's first second) in a darker shade of its category's colour. A
    // line wider than the screen leaves is broken into rows (BreakIntoRows).
    void Draw();
    // The prefix of a line as Draw shows it now.
    static const char* PrefixOf(const MessageLine& line);
    // The colour of a category: magenta for load errors and failed searches, green for traces,
    // white for every other value.
    static Color3i ColourOf(int32_t category);
    // Breaks text into rows no wider than width as measure gives them: between words where the
    // words fit (the blanks at a break are left out), inside a word that alone is wider (between
    // two characters, never inside one). A row holds at least one character. Rows as byte ranges
    // [begin, end) of text; with a width of 0 or less the text is one row.
    static void BreakIntoRows(std::string_view text, int32_t width,
                              const std::function<int32_t(std::string_view)>& measure,
                              std::vector<std::pair<uint32_t, uint32_t>>& rows);
    // The categories accepted; all of them (0xFFFF) until the running game narrows it.
    void SetCategoryMask(int32_t mask) { m_categoryMask = mask; }
    int32_t GetCategoryMask() const { return m_categoryMask; }

private:
    static void Add(const String& text, int32_t id, int32_t category);

    int32_t m_categoryMask = 0xFFFF;
};
