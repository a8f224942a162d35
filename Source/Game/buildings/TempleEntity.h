// An elemental temple: while active it brings the colony a monk of its element and keeps the id
// of its monk.
// Stand-in: the list of temples, the active flag, the monk's id and the monk's arrival at the
// temple's cell; activation, the element read from the temple and the temple's saved record come
// with the buildings' temples.
#pragma once

#include "Source/Game/items/ItemEntity.h"

#include <cstdint>
#include <vector>

struct CellPos;

class TempleEntity : public ItemEntity
{
public:
    // Brings a monk of the kind into the world at the cell; the new dwarf's id, 0 when none came.
    // The dwarves install it.
    using MonkHandler = uint64_t (*)(int32_t kind, const CellPos& cell);

    // Joins the list of temples.
    TempleEntity();
    // Leaves the list.
    ~TempleEntity() override;
    TempleEntity(const TempleEntity&) = delete;
    TempleEntity& operator=(const TempleEntity&) = delete;

    static void SetMonkHandler(MonkHandler handler) { s_monkHandler = handler; }
    static const std::vector<TempleEntity*>& GetAll() { return s_all; }
    // How many temples are active.
    static int32_t CountActive();
    // The first active temple without a monk, or null.
    static TempleEntity* FindFreeActive();

    bool IsActive() const { return m_active; }
    void SetActive(bool active) { m_active = active; }
    // The element of its monks: 0 air, 1 fire, 2 earth, 3 water.
    int32_t GetMonkKind() const { return m_monkKind; }
    void SetMonkKind(int32_t kind) { m_monkKind = kind; }
    // The id of its monk; 0 while it has none.
    uint64_t GetMonkId() const { return m_monkId; }
    void SetMonkId(uint64_t id) { m_monkId = id; }
    bool IsBusy() const { return m_monkId != 0; }
    // Brings a monk of its element at its cell and keeps its id.
    void SpawnMonk();

private:
    bool m_active = false;
    int32_t m_monkKind = 0;
    uint64_t m_monkId = 0;
    static inline std::vector<TempleEntity*> s_all;
    static inline MonkHandler s_monkHandler = nullptr;
};
