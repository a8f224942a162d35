// Draws the skeleton of the object's skeleton behaviour in the world: once a frame, while the
// object is in view and its cell is explored, lit by the world's light at the object and tinted
// by the skeleton behaviour's colour, into a chosen draw layer.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"
#include "core/SafeRef.h"
#include "core/Vec2.h"

#include <cstdint>

class SpineAnimationEntity;
class SpineBehaviour;

class SpineRenderBehaviour : public GameBehaviour
{
public:
    static constexpr int32_t kDefaultLayer = 76;

    SpineRenderBehaviour();
    ~SpineRenderBehaviour() override;

    // "draw_order" (a number other than 0 replaces the layer) and "offset" (cells, "x,y" or one
    // number for both; empty keeps the offset).
    void Awake() override;
    // Finds the object's first behaviour of exactly the skeleton behaviour's class; one added
    // later is not found.
    void Start() override;
    // Queues the skeleton (see the file comment).
    void Render() override;

    // The found skeleton behaviour's skeleton, or null. Not offered to the object's skeleton
    // lookup, where a behaviour that found nothing would hide the skeleton behaviour itself.
    SpineAnimationEntity* GetSpineEntity() const;

    int32_t GetDrawOrder() const { return m_drawOrder; }
    void SetDrawOrder(int32_t layer) { m_drawOrder = layer; }
    const vec2f& GetOffset() const { return m_offset; }
    void SetOffset(const vec2f& offset) { m_offset = offset; }
    SpineBehaviour* GetSpineBehaviour() const;

private:
    int32_t m_drawOrder = kDefaultLayer;
    vec2f m_offset{0.0f, 0.0f};
    // Cleared should the skeleton behaviour go first.
    SafeRef<SpineBehaviour> m_spine;
};
