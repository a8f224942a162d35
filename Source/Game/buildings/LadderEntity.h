// A placed ladder segment. Ladders stack in a column; each segment shows the top, middle or
// bottom picture of its template by the segments directly above and below it.
#pragma once

#include "Source/Game/items/ItemEntity.h"

#include <cstdint>
#include <vector>

class LadderEntity : public ItemEntity
{
public:
    static constexpr int32_t kTop = 0;
    static constexpr int32_t kMiddle = 1;
    static constexpr int32_t kBottom = 2;

    LadderEntity();
    ~LadderEntity() override;
    LadderEntity(const LadderEntity&) = delete;
    LadderEntity& operator=(const LadderEntity&) = delete;

    // Every live ladder, in the order they were made.
    static const std::vector<LadderEntity*>& GetAll() { return s_all; }

    // Once a second: the segment by the ladders above and below (not saved).
    void UpdateOnceASecond(float dt) override;
    // The segment's picture, or the standard drawing for a template without pictures. False when
    // the ladder is not visible or hides in an unexplored cell.
    bool Draw(const vec2f& offset) override;

    int32_t GetSegment() const { return m_segment; }
    void SetSegment(int32_t segment) { m_segment = segment; }

private:
    int32_t m_segment = kTop;
    static inline std::vector<LadderEntity*> s_all;
};
