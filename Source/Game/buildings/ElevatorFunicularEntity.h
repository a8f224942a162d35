// A funicular elevator: a cabin that runs up and down a vertical shaft of cells and carries the
// dwarves that wait for it.
// Stand-in: the shaft (one column between two rows), its registry, the out-of-service flag and
// the cabin's floor height, which the owner sets; the cabin's own run, its drawing, its sounds and
// its record come with the buildings' working devices, which grow this class.
#pragma once

#include "Source/Game/objects/GameObject.h"
#include "core/Vec2.h"

#include <cstdint>
#include <vector>

class ElevatorFunicularEntity : public GameObject
{
public:
    // The shaft in the column from the top row down to the bottom row (both included).
    ElevatorFunicularEntity(int32_t column, int32_t topRow, int32_t bottomRow);
    ~ElevatorFunicularEntity() override;

    // The elevator whose shaft contains the cell, or null.
    static ElevatorFunicularEntity* FindAt(const vec2i& cell);
    static const std::vector<ElevatorFunicularEntity*>& GetAll();

    bool IsInShaft(const vec2i& cell) const
    {
        return cell.x == m_column && cell.y >= m_topRow && cell.y <= m_bottomRow;
    }
    // The y of the cabin's floor where a rider at x stands, for a ride up (-1) or down (1); 0 when
    // the cabin is not there (x outside the shaft's column, or no cabin floor set).
    float GetFloorY(float x, int32_t direction) const;
    // Stand-in for the cabin's run: where its floor is now (0: nowhere).
    void SetCabinFloorY(float y) { m_floorY = y; }
    bool IsOutOfService() const { return m_outOfService; }
    void SetOutOfService(bool out) { m_outOfService = out; }

private:
    int32_t m_column = 0;
    int32_t m_topRow = 0;
    int32_t m_bottomRow = 0;
    float m_floorY = 0.0f;
    bool m_outOfService = false;
};
