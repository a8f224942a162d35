// This player's side of the exchange with the shared stock in a hosted game: the units the stock
// has granted and that are not delivered yet, the stock-change requests still unanswered, the flag
// that leaves the delivery of the granted units to the last answer, and the requester id that
// every request carries. The manager hears the stock's answers ("Hearthlink_GlobalResourceChange")
// and keeps only those of this machine's requests; once the last one is answered a deferred
// delivery is packed at the home cell. The cargo of travelling packs and carriers is a count set
// from outside.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

class HLK_ImportResourcesManager
{
public:
    static HLK_ImportResourcesManager& Get();
    HLK_ImportResourcesManager(const HLK_ImportResourcesManager&) = delete;
    HLK_ImportResourcesManager& operator=(const HLK_ImportResourcesManager&) = delete;

    // The stock's answer to a request (the new stock is not used here): ignored unless it
    // carries this machine's requester id; a taken unit (delta below 0) joins the delivery list,
    // the request counts as answered, and the last answer packs a deferred delivery.
    void OnGlobalResourceChange(int32_t resource, int32_t newStock, int32_t delta, uint64_t requester);
    // The 64-bit djb2 hash of 64 random bytes from 1 to 255, each taken as a signed byte.
    static uint64_t DrawRequesterId();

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

    // A new game's empty exchange; the requester id and the listener stay.
    void Reset();

private:
    HLK_ImportResourcesManager();
    ~HLK_ImportResourcesManager();

    std::vector<int32_t> m_importList;
    int32_t m_requestCount = 0;
    bool m_shippingDeferred = false;
    uint64_t m_warehouseIdentity = 0;
    int32_t m_cargoInTransit = 0;
    std::map<int32_t, int32_t> m_arriving;
    int32_t m_resourceLimit = kDefaultResourceLimit;
};
