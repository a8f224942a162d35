// The static portal: a placed portal that joins a global list while it exists and answers which
// cells its area covers.
// Stand-in: the list and the area as a rectangle of cells; building, passing and the network id
// come with the buildings.
#pragma once

#include <cstdint>
#include <vector>

struct CellPos;

class StaticPortalEntity
{
public:
    // The area's top-left cell and size in cells; it joins the list.
    StaticPortalEntity(int32_t x, int32_t y, int32_t width, int32_t height);
    virtual ~StaticPortalEntity();
    StaticPortalEntity(const StaticPortalEntity&) = delete;
    StaticPortalEntity& operator=(const StaticPortalEntity&) = delete;

    // The area test: true when the cell lies inside the portal's area.
    virtual bool IsCellInside(const CellPos& cell) const;

    // The use request: records the using player and switches between the portal's two states.
    virtual void OnUse(int32_t player);
    int32_t GetUsingPlayer() const { return m_usingPlayer; }
    int32_t GetState() const { return m_state; }

    // Every static portal that exists, in the order they were made.
    static const std::vector<StaticPortalEntity*>& GetAll() { return s_all; }
    // How many area tests were asked so far (for the tests of the searches).
    static int GetAreaTests() { return s_areaTests; }

private:
    int32_t m_x, m_y, m_width, m_height;
    int32_t m_usingPlayer = -1;
    int32_t m_state = 0;
    static inline std::vector<StaticPortalEntity*> s_all;
    static inline int s_areaTests = 0;
};
