// The animal trap: a placed trap that catches a small animal, joining a global list while it
// exists and answering which cells its area covers.
// Stand-in: the list, the area as a rectangle of cells and a count of use requests; the catching,
// the bait and the drawing come with the creature species.
#pragma once

#include <cstdint>
#include <vector>

struct CellPos;

class AnimalTrapEntity
{
public:
    // The area's top-left cell and size in cells; it joins the list.
    AnimalTrapEntity(int32_t x, int32_t y, int32_t width, int32_t height);
    virtual ~AnimalTrapEntity();
    AnimalTrapEntity(const AnimalTrapEntity&) = delete;
    AnimalTrapEntity& operator=(const AnimalTrapEntity&) = delete;

    // The area test: true when the cell lies inside the trap's area.
    virtual bool IsCellInside(const CellPos& cell) const;
    // The use request of the player who used the trap's cell.
    virtual void OnUse() { ++m_uses; }
    int32_t GetUseCount() const { return m_uses; }

    // Every animal trap that exists, in the order they were made.
    static const std::vector<AnimalTrapEntity*>& GetAll() { return s_all; }

private:
    int32_t m_x, m_y, m_width, m_height;
    int32_t m_uses = 0;
    static inline std::vector<AnimalTrapEntity*> s_all;
};
