// This player's side of the exchange with the shared stock in a hosted game: the units the stock
// has granted and that are not delivered yet, the stock-change requests still unanswered, the flag
// that leaves the delivery of the granted units to the last answer, and the requester id that
// every request carries. The manager hears the stock's answers ("Hearthlink_GlobalResourceChange")
// and keeps only those of this machine's requests; once the last one is answered a deferred
// delivery is packed at the home cell. The units in travelling packs and cargo carriers are
// counted through the sources the world's folders install.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

class HLK_ImportResourcesManager
{
public:
    // The current manager; one is made when none exists.
    static HLK_ImportResourcesManager& Get();
    // The job manager makes a new manager with each colony (a fresh requester id and an empty
    // exchange) and destroys it with the colony; a destroyed manager hears no more answers. Only
    // the owner that made the current manager destroys it (an older colony's job manager that
    // outlives the new one leaves it alone).
    static void Create(const void* owner);
    static void Destroy(const void* owner);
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
    // The requester id, drawn at its first use: a colony that never asks the shared stock takes
    // nothing from the game's random sequence.
    uint64_t GetWarehouseIdentity() const
    {
        if (!m_identityDrawn)
        {
            m_warehouseIdentity = DrawRequesterId();
            m_identityDrawn = true;
        }
        return m_warehouseIdentity;
    }
    void SetWarehouseIdentity(uint64_t identity)
    {
        m_warehouseIdentity = identity;
        m_identityDrawn = true;
    }

    // Where the travelling units are. Each source counts the units of the resource (-1: every
    // unit) in the placed packs of the pack state, or in the cargo of the carriers of the carrying
    // state. The dropped entities and the cargo carriers install theirs; without one it counts 0.
    struct TransitSources
    {
        int32_t (*inPacks)(int32_t packState, int32_t resource) = nullptr;
        int32_t (*inCarriers)(int32_t carryingState, int32_t resource) = nullptr;
    };
    static TransitSources& GetTransitSources();
    // The pack states and carrying states the counts read.
    static constexpr int32_t kPendingPackState = 5;
    static constexpr int32_t kTravellingPackState = 6;
    static constexpr int32_t kPendingCarryingState = 1;
    static constexpr int32_t kTravellingCarryingState = 2;
    // The units of the resource in placed packs of state 6 and with carriers of state 2.
    int32_t CountResourceInTransit(int32_t resource) const;
    // The delivery list, the units in placed packs of state 5 and with carriers of state 1.
    int32_t CountPendingImports() const;

    // The units in the exchange pipeline: the pending imports, plus a count set from outside (the
    // tests and the debug tools).
    int32_t CountUnitsInTransit() const { return CountPendingImports() + m_cargoInTransit; }
    void SetCargoInTransit(int32_t units) { m_cargoInTransit = std::max(units, 0); }
    // The units of the resource travelling to this colony, plus a count set from outside.
    int32_t CountArriving(int32_t resource) const
    {
        const auto it = m_arriving.find(resource);
        return CountResourceInTransit(resource) + (it == m_arriving.end() ? 0 : it->second);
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
    mutable uint64_t m_warehouseIdentity = 0;
    mutable bool m_identityDrawn = false;
    int32_t m_cargoInTransit = 0;
    std::map<int32_t, int32_t> m_arriving;
    int32_t m_resourceLimit = kDefaultResourceLimit;
};
