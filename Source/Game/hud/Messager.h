// The on-screen message lines of the running game, filtered by a category mask.
// Stand-in: AddMessage writes the message to the log as a warning and keeps it in the list of
// lines (the last 30); the update ages the lines and Draw writes those younger than 10 s at the
// top left in the default font, fading in their last second; replacement by id and colours come
// with the heads-up display.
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
        // Seconds since it was added.
        float age = 0.0f;
    };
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
    // Draws the lines still shown, oldest first, one under the other.
    void Draw();
    void SetCategoryMask(int32_t mask) { m_categoryMask = mask; }
    int32_t GetCategoryMask() const { return m_categoryMask; }

private:
    int32_t m_categoryMask = 0;
};
