// A trolley on rails: it runs along its row to a cell it is sent to and carries a seated dwarf.
// Stand-in: its cell, its x, the destination and the moving state; its own run along the rails (speed, stops, sounds, drawing) comes with the buildings'
// working devices, which grow this class. Until then Arrive() ends a run.
#pragma once

#include "Source/Game/objects/GameObject.h"
#include "core/Vec2.h"

#include <vector>

class TrolleyEntity : public GameObject
{
public:
    // A trolley standing at the cell, in the registry of all trolleys.
    explicit TrolleyEntity(const vec2i& cell);
    ~TrolleyEntity() override;

    static const std::vector<TrolleyEntity*>& GetAll();

    const vec2i& GetCell() const { return m_cell; }
    // The x of the trolley's centre in world units.
    float GetX() const;
    // Sends the trolley along its row toward the cell; it is moving until it arrives.
    void GoTo(const vec2i& cell);
    bool IsMoving() const { return m_moving; }
    const vec2i& GetDestination() const { return m_destination; }
    // The end of a run: the trolley stands at its destination.
    void Arrive();

private:
    vec2i m_cell;
    vec2i m_destination;
    bool m_moving = false;
};
