// The cave god's placed entity (its template has "cave_god"): the god altar tells it that
// offerings are ready and when to let the god out, and asks whether the god can come.
// Stand-in: "ready" is kept, "spawn" lets out the god creature of the template's "creature"
// parameter ("takmak" without one) at its cell while none of its own is alive, and the god can
// come while the one it let out is gone; the god's own visit, its judgement of the offerings and
// its record come with the creature species.
#pragma once

#include "Source/Game/items/ItemEntity.h"

#include <cstdint>

class CaveGodEntity : public ItemEntity
{
public:
    static constexpr const char* kDefaultCreature = "takmak";

    // "ready": the offerings are complete; "spawn": the god comes.
    void OnMessage(const String& message, const SimpleVariant& value) override;
    // "can_arrive": a bool, true while no god of its own is alive; empty for any other name.
    SimpleVariant Query(const String& message) override;

    bool IsReady() const { return m_ready; }
    int32_t GetSpawnCount() const { return m_spawns; }

private:
    bool IsGodAlive() const;

    bool m_ready = false;
    int32_t m_spawns = 0;
    uint64_t m_godId = 0;
};
