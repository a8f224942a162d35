// The event log's notice of a parcel that fell for the colony: kind 11 ("package"), holding the
// parcel while it lies in the world.
// It points at the parcel and stays valid while it holds one; its click and text are the event
// log's own for its kind.
#pragma once

#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/quests/InfoEvent.h"
#include "core/ReferenceCount.h"

class PackageEvent : public InfoEvent
{
public:
    static constexpr int32_t kKind = 11;

    PackageEvent(const vec2i& cell, ItemEntity* parcel) : InfoEvent(kKind, cell), m_parcel(parcel) {}

    // Valid while it holds a parcel that is still in play.
    bool IsValid() const override { return m_parcel && !m_parcel->IsRemoved(); }
    // The parcel's current cell; the cell it fell at once it holds none.
    vec2i GetCell() const override { return m_parcel ? m_parcel->GetCellPos() : StoredCell(); }
    GameObject* GetSubject() const override { return m_parcel.Get(); }
    ItemEntity* GetParcel() const { return m_parcel.Get(); }

private:
    Ref<ItemEntity> m_parcel;
};
