// The colony's stock: the one operation through which every subsystem adds or takes resources.
// World::ChangeResourceStock forwards here; the stock itself lies in the resource definitions.
#pragma once

#include <cstdint>

class World;

class WorldStock
{
public:
    explicit WorldStock(World& world) : m_world(world) {}

    // Adds delta units of the resource to the stock or takes -delta: clamped to "max_count" and
    // the resource limit, refused (false, nothing changed) for a delta of 0, an unknown or
    // switched-off resource, a negative result and any addition to a "library_book". A resource
    // with "add_res" adds one unit of the named resource first (a chain stops at a resource
    // already on it); an "infinity_count" resource in stock accepts without changing. On a
    // second-layer client with its warehouse, a new amount of at least the personal resource
    // count plus 10 sends 10 units off with a cargo carrier for the shared stock. In a
    // creative game with unlimited resources every change is accepted and nothing changes. An
    // applied change clears the resource's never-collected mark when it adds with notify set,
    // marks the world's stock changed, raises "RefreshResourceCount" and sends the resource's
    // stock state to the peers.
    bool ChangeResourceStock(int32_t index, int32_t delta, bool notify);

private:
    World& m_world;
};
