// This player's side of the exchange with its shared warehouse in a game of the second network
// layer: the units the warehouse has granted and that are not shipped yet, the stock-change
// requests still unanswered, the flag that leaves the shipping of the granted units to the last
// answer, and the warehouse's identity sent with every request.
// Stand-in: it keeps that state and counts the units in the pipeline; the warehouse's answers,
// the travelling packs and cargo carriers and the deferred shipping come with the multiplayer
// layer, which grows this class (the packs' and carriers' cargo is a count set from outside).
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

class HLK_ImportResourcesManager
{
public:
    static HLK_ImportResourcesManager& Get()
    {
        static HLK_ImportResourcesManager s_manager;
        return s_manager;
    }

    // Resource indices, one entry per granted unit not yet shipped.
    std::vector<int32_t>& GetImportList() { return m_importList; }
    // Stock-change requests sent to the warehouse and not yet answered.
    int32_t GetRequestCount() const { return m_requestCount; }
    void AddRequests(int32_t count) { m_requestCount += count; }
    bool IsShippingDeferred() const { return m_shippingDeferred; }
    void SetShippingDeferred(bool deferred) { m_shippingDeferred = deferred; }
    uint64_t GetWarehouseIdentity() const { return m_warehouseIdentity; }
    void SetWarehouseIdentity(uint64_t identity) { m_warehouseIdentity = identity; }

    // The units in the exchange pipeline: the import list and the cargo of loaded export packs
    // and cargo carriers.
    int32_t CountUnitsInTransit() const { return static_cast<int32_t>(m_importList.size()) + m_cargoInTransit; }
    void SetCargoInTransit(int32_t units) { m_cargoInTransit = std::max(units, 0); }
    // The units of the resource travelling to this colony.
    int32_t CountArriving(int32_t resource) const
    {
        const auto it = m_arriving.find(resource);
        return it == m_arriving.end() ? 0 : it->second;
    }
    void SetArriving(int32_t resource, int32_t units) { m_arriving[resource] = std::max(units, 0); }

    // The most units of one resource the colony's stock holds in a game of the second layer; at
    // this count plus 10 the stock hands 10 units to a cargo carrier. Stand-in: a setting until
    // the client brings the server's game settings.
    static constexpr int32_t kDefaultResourceLimit = 100;
    int32_t GetResourceLimit() const { return m_resourceLimit; }
    void SetResourceLimit(int32_t limit) { m_resourceLimit = limit; }

    // A new game's empty exchange.
    void Reset() { *this = HLK_ImportResourcesManager(); }

private:
    std::vector<int32_t> m_importList;
    int32_t m_requestCount = 0;
    bool m_shippingDeferred = false;
    uint64_t m_warehouseIdentity = 0;
    int32_t m_cargoInTransit = 0;
    std::map<int32_t, int32_t> m_arriving;
    int32_t m_resourceLimit = kDefaultResourceLimit;
};
