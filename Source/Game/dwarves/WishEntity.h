// One thought bubble of one dwarf: a wish definition shown for a while, hidden for a while and
// shown again, a limited number of times, with its icon drawn inside the bubble image.
#pragma once

#include "core/ReferenceCount.h"
#include "core/Vec2.h"

#include <cstdint>

class Wish;

class WishEntity : public ReferenceCount
{
public:
    // The width every bubble is drawn at, in pixels before the view zoom.
    static constexpr float kBubbleWidth = 50.0f;

    // The durations are drawn from the definition's ranges (whole seconds between the whole parts
    // of min and max, or min itself when max is not above it); noDelay shows the wish at once.
    // A bubble image of -1 takes the job system's default bubble at the first draw. The
    // definition is not owned: the job system's list keeps it for the game.
    WishEntity(Wish* definition, uint8_t finishedMark, bool noDelay, int32_t bubbleImage);

    // The phases: waiting first -> visible -> hidden -> visible ...
    void Update(float dt);
    // True while the entity has a definition and its show count (0: no limit) is not used up.
    bool IsAlive() const;
    // The bubble at the point (scaled to 50 pixels wide) and the icon inside it.
    void Draw(const vec2f& point);
    // The scale that brings a bubble image of the width to the bubble width; 0 for no width.
    static float BubbleScale(int32_t width);

    Wish* GetDefinition() const { return m_definition; }
    bool IsVisible() const { return m_visible != 0; }
    bool IsWaitingFirst() const { return m_waitingFirst != 0; }
    uint8_t GetFinishedMark() const { return m_finishedMark; }
    float GetBefore() const { return m_before; }
    float GetShow() const { return m_show; }
    float GetInterval() const { return m_interval; }
    int32_t GetShowings() const { return m_showings; }
    int32_t GetBubbleImage() const { return m_bubbleImage; }

private:
    Wish* m_definition = nullptr;
    float m_elapsed = 0.0f;
    uint8_t m_waitingFirst = 1;
    uint8_t m_visible = 0;
    uint8_t m_finishedMark = 0;
    float m_before = 0.0f;
    float m_show = 0.0f;
    float m_interval = 0.0f;
    int32_t m_showings = 0;
    int32_t m_bubbleImage = -1;
};
