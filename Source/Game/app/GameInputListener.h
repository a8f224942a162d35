// The touch listener of a touch device: two fingers zoom the view (pinch) or scroll it, feeding
// the world input's fling.
#pragma once

#include "core/Vec2.h"
#include "framework/engInput.h"

#include <cstdint>
#include <vector>

class Game;

class GameInputListener : public engInput::Listener
{
public:
    struct Touch
    {
        int32_t id = 0;
        vec2i down;
        vec2i current;
        vec2i previous;
        uint8_t moved = 0;
    };
    explicit GameInputListener(Game* game) : m_game(game) {}
    // id: the engine's touch id; phase 0 down, 1 move, 2 up, 3 cancel.
    void OnEvent(int32_t id, int32_t phase, int32_t x, int32_t y) override;

    const std::vector<Touch>& GetTouches() const { return m_touches; }
    uint8_t GetScrollMode() const { return m_scrollMode; }
    // True when the last touch went down while no other touch was down.
    bool IsSingleTouch() const { return m_singleTouch; }

private:
    void OnMove(int32_t id, int32_t x, int32_t y);
    void OnRelease(int32_t id, int32_t x, int32_t y);
    void Scroll(Touch& first);
    void Pinch(const Touch& a, const Touch& b);

    Game* m_game;
    std::vector<Touch> m_touches;
    uint8_t m_scrollMode = 0;
    bool m_singleTouch = false;
};
