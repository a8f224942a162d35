// The chat log of a networked game: the lines of every player with the sender's name and colour,
// drawn on screen whether or not the chat window is open. In its compact mode (the default) a
// line counts down its 6 seconds and fades out over the last 3; in its full mode, while the chat
// window is open, every line stays. At most 10 lines are kept.
#pragma once

#include "core/Color4i.h"
#include "core/Singleton.h"
#include "core/Vec2.h"

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

class GameChat : public IInstance<GameChat>
{
public:
    static constexpr size_t kMaxLines = 10;
    static constexpr float kLineTime = 6.0f;
    static constexpr float kFadeTime = 3.0f;
    // ShowAllLines leaves every line at least this long.
    static constexpr float kShownAtLeast = 1.5f;

    struct Line
    {
        std::u16string sender;
        std::u16string text;
        Color4i colour{255, 255, 255, 255};
        float timeLeft = kLineTime;
        float alpha = 1.0f;
        // The line as drawn: "sender: text" broken into rows of the log's width.
        std::vector<std::u16string> rows;
    };

    // Adds a line (the oldest goes beyond 10) and plays "chat_message".
    void AddLine(const std::u16string& message, const std::u16string& sender,
                 const Color4i& colour = Color4i{255, 255, 255, 255});
    // The top left corner of the log on the screen and its width.
    void SetOrigin(const vec2f& origin) { m_origin = origin; }
    const vec2f& GetOrigin() const { return m_origin; }
    void SetWidth(float width) { m_width = width; }
    float GetWidth() const { return m_width; }
    // Breaks every line into rows again for the width, in the font "chat".
    void Relayout();
    // Every line visible at full alpha with at least 1.5 seconds left.
    void ShowAllLines();
    void SetCompact(bool compact) { m_compact = compact; }
    bool IsCompact() const { return m_compact; }
    // Counts the lines down and fades them in the compact mode; keeps at most 10.
    void Update(float dt);
    // Draws the visible lines from the origin down.
    void Draw();

    const std::deque<Line>& GetLines() const { return m_lines; }
    void Clear() { m_lines.clear(); }

private:
    void LayOut(Line& line) const;

    std::deque<Line> m_lines;
    vec2f m_origin{20.0f, 120.0f};
    float m_width = 480.0f;
    bool m_compact = true;
};
