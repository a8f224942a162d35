// The carrier creatures of the job pass: creatures of a higher folder that carry dropped items
// into the stock (the imps). They join the list while they may be offered work; the pass offers
// each free one a lying item whose collect state fits its cargo kind.
#pragma once

#include "Source/Game/world/WorldTypes.h"

#include <algorithm>
#include <cstdint>
#include <vector>

class DynamicEntity;

class ITaskCarrier
{
public:
    // Whether the carrier may take an item now (alive, standing and free).
    virtual bool IsFreeForCarry() const = 0;
    // The collect state of the items it carries (0 lying items, 5 and 6 cargo packs).
    virtual int32_t CarryCollectState() const = 0;
    // The carrier's cell, for the distance to an item.
    virtual CellPos CarrierCell() const = 0;
    // Hands the item at the cell to the carrier.
    virtual void TakeCarryJob(DynamicEntity* item, const CellPos& cell) = 0;
    // Whether it is an imp (a cargo imp or a pet imp); enough of them leave the drops to them.
    virtual bool IsImpCarrier() const { return true; }

    static std::vector<ITaskCarrier*>& List()
    {
        static std::vector<ITaskCarrier*> s_list;
        return s_list;
    }
    static void Join(ITaskCarrier* carrier)
    {
        if (std::find(List().begin(), List().end(), carrier) == List().end())
            List().push_back(carrier);
    }
    static void Leave(ITaskCarrier* carrier)
    {
        auto& list = List();
        list.erase(std::remove(list.begin(), list.end(), carrier), list.end());
    }

protected:
    ~ITaskCarrier() = default;
};
