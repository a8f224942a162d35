// The on-screen message lines of the running game, filtered by a category mask.
// Stand-in: AddMessage writes the message to the log as a warning and keeps the last lines in a
// list (the mask, the lines and the update are recorded); drawing the lines on screen, their
// colours and fading, and what the id selects come with the heads-up display.
#pragma once

#include "core/BaseString.h"
#include "core/Singleton.h"

#include <cstdint>
#include <vector>

class Messager : public IInstance<Messager>
{
public:
    // The lines kept; older ones are dropped.
    static constexpr size_t kMaxLines = 32;

    // id -1 is an ordinary message line.
    static void AddMessage(const String& text, int32_t id);
    void Clear() { m_lines.clear(); }
    void Update(float dt);

    void SetCategoryMask(int32_t mask) { m_categoryMask = mask; }
    int32_t GetCategoryMask() const { return m_categoryMask; }
    const std::vector<String>& GetLines() const { return m_lines; }

private:
    int32_t m_categoryMask = 0;
    std::vector<String> m_lines;
};
