// The chat log: its lines, their countdown and fading, their rows and drawing.
#include "Source/Game/net/GameChat.h"

#include "Source/Game/render/Sounds.h"
#include "core/UpdateTrace.h"
#include "framework/engDraw.h"
#include "framework/engFont.h"
#include "framework/engFontManager.h"

#include <algorithm>
#include <cmath>

namespace
{
engFont* ChatFont()
{
    engFontManager* fonts = engFontManager::Instance();
    return fonts ? fonts->FindFont("chat", true) : nullptr;
}
} // namespace

void GameChat::AddLine(const std::u16string& message, const std::u16string& sender, const Color4i& colour)
{
    Line line;
    line.sender = sender;
    line.text = message;
    line.colour = colour;
    LayOut(line);
    m_lines.push_back(std::move(line));
    while (m_lines.size() > kMaxLines)
        m_lines.pop_front();
    if (Sounds* sounds = Sounds::InstanceIfExists())
        sounds->Play(String("chat_message"), vec2f(0, 0), vec2f(0, 0));
}

void GameChat::LayOut(Line& line) const
{
    line.rows.clear();
    const std::u16string whole = line.sender.empty() ? line.text : line.sender + u": " + line.text;
    engFont* font = ChatFont();
    if (!font || m_width <= 0.0f)
    {
        line.rows.push_back(whole);
        return;
    }
    // Rows break at spaces where they can, inside a word only when a word alone is too wide.
    std::u16string row;
    size_t start = 0;
    while (start < whole.size())
    {
        size_t end = whole.find(u' ', start);
        if (end == std::u16string::npos)
            end = whole.size();
        const std::u16string word = whole.substr(start, end - start);
        const std::u16string candidate = row.empty() ? word : row + u" " + word;
        if (row.empty() || static_cast<float>(font->GetTextWidth(candidate)) <= m_width)
            row = candidate;
        else
        {
            line.rows.push_back(row);
            row = word;
        }
        start = end + 1;
    }
    line.rows.push_back(row);
}

void GameChat::Relayout()
{
    for (Line& line : m_lines)
        LayOut(line);
}

void GameChat::ShowAllLines()
{
    for (Line& line : m_lines)
    {
        line.alpha = 1.0f;
        line.timeLeft = std::max(line.timeLeft, kShownAtLeast);
    }
}

void GameChat::Update(float dt)
{
    UpdateTrace::Record("GameChat", dt);
    if (m_compact)
        for (Line& line : m_lines)
        {
            line.timeLeft = std::max(0.0f, line.timeLeft - dt);
            line.alpha = std::min(1.0f, line.timeLeft / kFadeTime);
        }
    while (m_lines.size() > kMaxLines)
        m_lines.pop_front();
}

void GameChat::Draw()
{
    engFont* font = ChatFont();
    if (!font || m_lines.empty())
        return;
    engDraw* draw = engDraw::Instance();
    const float rowHeight = static_cast<float>(font->GetHeight());
    float y = m_origin.y;
    for (const Line& line : m_lines)
    {
        if (line.alpha <= 0.0f)
            continue;
        const int32_t alpha = static_cast<int32_t>(std::lround(line.alpha * 255.0f));
        for (const std::u16string& row : line.rows)
        {
            draw->SetColorRGBA(line.colour.r, line.colour.g, line.colour.b, alpha);
            font->DrawText(vec2f(std::floor(m_origin.x), std::floor(y)), row, 0.0f, vec2f(1.0f, 1.0f));
            y += rowHeight;
        }
    }
    draw->SetColorRGBA(255, 255, 255, 255);
}
