// The tornado that wanders over the surface.
// Stand-in: a placed entity with its lifetime and size values, listed while it exists so that
// the nearest one can be found; its movement, pull, damage, drawing and sound come with the
// environment.
#pragma once

#include "Source/Game/items/ItemEntity.h"

#include <vector>

class TornadoEntity : public ItemEntity
{
public:
    TornadoEntity();
    ~TornadoEntity() override;

    // Above 0 while the tornado lasts.
    float lifetime = 0.0f;
    // 0 when made; the funnel's radius in world units.
    float size = 0.0f;

    bool IsActive() const { return lifetime > 0.0f; }

    static const std::vector<TornadoEntity*>& GetAll();
};

// The tornado nearest to the cell (squared grid distance; the first listed of equally near
// ones), or null.
TornadoEntity* FindNearestTornado(const vec2i& cell);
// The tornado whose funnel covers the cell, or null. Stand-in: the funnel is the columns within
// half the tornado's size (in pixels) of its own column, from its row upwards; the funnel's real
// shape comes with the tornado's movement.
TornadoEntity* FindTornadoCovering(const vec2i& cell);
