// The chat log of a networked game: the messages of every player and the system's notices, each
// wrapped into screen lines with a small markup for coloured names ("<p3>Ann</p3>", "<blue>..",
// "<coop>..", "<pvp>.."), drawn from the newest one upwards. A message stays shown for 6 seconds
// and then fades out over 3; while the chat window is open nothing ages. The last 10 messages are
// kept. Messages are wrapped when added or when the width changes, never while drawing.
#pragma once

#include "core/Singleton.h"
#include "core/Vec2.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class GameChat : public IInstance<GameChat>
{
public:
    static constexpr size_t kMaxLines = 10;
    static constexpr float kLineTime = 6.0f;
    static constexpr float kFadeTime = 3.0f;
    // ShowAllLines leaves every message at least this long.
    static constexpr float kShownAtLeast = 1.5f;
    static constexpr float kDefaultWidth = 600.0f;
    // A longer word is cut to its first 27 characters and "...".
    static constexpr size_t kLongestWord = 30;
    static constexpr size_t kCutWord = 27;

    struct Colour
    {
        float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
        bool operator==(const Colour&) const = default;
    };
    // A stretch of one screen line in one colour.
    struct Segment
    {
        std::u16string text;
        // The markup tag that coloured it; empty for plain text.
        std::u16string tag;
        // Offset from the log's left edge in unscaled font units.
        float x = 0.0f;
        Colour colour;
    };
    using ScreenLine = std::vector<Segment>;
    struct Line
    {
        std::u16string sender;
        std::u16string text;
        float timeLeft = kLineTime;
        bool shown = true;
        float alpha = 1.0f;
        std::vector<ScreenLine> rows;
    };

    // Adds a message (nothing for an empty text) and plays "chat_message"; a message with a
    // sender reads "[sender] text", one without (a notice) the text alone.
    void AddLine(const std::u16string& message, const std::u16string& sender);
    // The left edge of the text and the baseline of the newest line on the screen, and the width
    // the messages are wrapped to.
    void SetOrigin(const vec2f& origin) { m_origin = origin; }
    const vec2f& GetOrigin() const { return m_origin; }
    void SetWidth(float width) { m_width = width; }
    float GetWidth() const { return m_width; }
    // Wraps every message again in the font "chat".
    void Relayout();
    // Every message shown at full alpha with at least 1.5 seconds left.
    void ShowAllLines();
    // Compact (the default): messages age; off while the chat window is open.
    void SetCompact(bool compact) { m_compact = compact; }
    bool IsCompact() const { return m_compact; }
    // Drops the oldest message while more than 10 are kept (one a frame) and ages the others.
    void Update(float dt);
    // Draws the shown and fading messages from the origin upwards, each with a shadow.
    void Draw();

    const std::deque<Line>& GetLines() const { return m_lines; }
    void Clear() { m_lines.clear(); }

    // The steps of wrapping, with the width of a text in unscaled font units.
    using Measure = std::function<float(std::u16string_view)>;
    // Words end with their delimiter (space, ',', '.', ':'); a long word is cut.
    static std::vector<std::u16string> SplitWords(const std::u16string& text);
    // The text without its tags (a "<" without a ">" after it and what follows stay).
    static std::u16string StripMarkup(const std::u16string& text);
    // The screen lines of a message's text, filled word by word up to the width.
    static std::vector<ScreenLine> Wrap(const std::u16string& text, float width, const Measure& measure);
    // One screen line's segments; unbalanced markup stays plain text.
    static ScreenLine ParseMarkup(const std::u16string& line, const Measure& measure);
    // The colour of a tag: white for none, red for "pvp" and "red", blue for "coop" and "blue",
    // the player colour for "p0" to "p9" ("p" alone is player 0); white for anything else.
    static Colour TagColour(const std::u16string& tag);

private:
    void LayOut(Line& line, const Measure& measure) const;

    std::deque<Line> m_lines;
    vec2f m_origin{20.0f, 120.0f};
    float m_width = kDefaultWidth;
    bool m_compact = true;
};
