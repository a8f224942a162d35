// The on-screen message lines of the running game, filtered by a category mask.
// Stand-in: AddMessage writes the message to the log as a warning and keeps it in the list of
// lines (the last 30); the mask and the per-frame update are kept; the lines on screen, ageing,
// replacement by id, colours and fading come with the heads-up display.
#pragma once

#include "core/BaseString.h"
#include "core/Singleton.h"

#include <cstdint>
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
    };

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
    void SetCategoryMask(int32_t mask) { m_categoryMask = mask; }
    int32_t GetCategoryMask() const { return m_categoryMask; }

private:
    int32_t m_categoryMask = 0;
};
