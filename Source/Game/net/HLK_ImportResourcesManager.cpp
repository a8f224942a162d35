// The shared stock's answers to this machine's requests and the delivery of the units taken out.
#include "Source/Game/net/HLK_ImportResourcesManager.h"

#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/HLK_CargoController.h"
#include "core/Container.h"
#include "core/CoreServices.h"
#include "core/GlobalEvents.h"
#include "core/IArguments.h"
#include "core/Random.h"

#include <string>

namespace
{
// The most units one answer delivers. An answer is for one unit; a count far beyond it is no
// answer the server sends, and would fill memory.
constexpr int64_t kMostUnitsPerAnswer = 1000000;

// Never freed at exit: the global events it leaves may already be gone by then.
HLK_ImportResourcesManager* s_manager = nullptr;
const void* s_owner = nullptr;
} // namespace

HLK_ImportResourcesManager& HLK_ImportResourcesManager::Get()
{
    if (!s_manager)
    {
        s_manager = new HLK_ImportResourcesManager();
        s_owner = nullptr;
    }
    return *s_manager;
}

void HLK_ImportResourcesManager::Create(const void* owner)
{
    delete s_manager;
    s_manager = new HLK_ImportResourcesManager();
    s_owner = owner;
}

void HLK_ImportResourcesManager::Destroy(const void* owner)
{
    if (!s_manager || owner != s_owner)
        return;
    delete s_manager;
    s_manager = nullptr;
    s_owner = nullptr;
}

HLK_ImportResourcesManager::TransitSources& HLK_ImportResourcesManager::GetTransitSources()
{
    static TransitSources s_sources;
    return s_sources;
}

int32_t HLK_ImportResourcesManager::CountResourceInTransit(int32_t resource) const
{
    const TransitSources& sources = GetTransitSources();
    int32_t count = 0;
    if (sources.inPacks)
        count += sources.inPacks(kTravellingPackState, resource);
    if (sources.inCarriers)
        count += sources.inCarriers(kTravellingCarryingState, resource);
    return count;
}

int32_t HLK_ImportResourcesManager::CountPendingImports() const
{
    const TransitSources& sources = GetTransitSources();
    int32_t count = static_cast<int32_t>(m_importList.size());
    if (sources.inPacks)
        count += sources.inPacks(kPendingPackState, -1);
    if (sources.inCarriers)
        count += sources.inCarriers(kPendingCarryingState, -1);
    return count;
}

HLK_ImportResourcesManager::HLK_ImportResourcesManager()
{
    AddGlobalEventListener(
        HashString("Hearthlink_GlobalResourceChange"),
        GlobalEventListener{new Container<HLK_ImportResourcesManager, void(int32_t, int32_t, int32_t, uint64_t)>(
                                this, &HLK_ImportResourcesManager::OnGlobalResourceChange),
                            this});
}

HLK_ImportResourcesManager::~HLK_ImportResourcesManager() { RemoveGlobalEventListeners(this); }

uint64_t HLK_ImportResourcesManager::DrawRequesterId()
{
    uint64_t hash = 5381;
    for (int i = 0; i < 64; ++i)
    {
        const int8_t byte = static_cast<int8_t>(Random::Range(1, 255));
        hash = hash * 33 + static_cast<uint64_t>(static_cast<int64_t>(byte));
    }
    return hash;
}

void HLK_ImportResourcesManager::Reset()
{
    m_importList.clear();
    m_requestCount = 0;
    m_shippingDeferred = false;
    m_cargoInTransit = 0;
    m_arriving.clear();
    m_resourceLimit = kDefaultResourceLimit;
}

void HLK_ImportResourcesManager::OnGlobalResourceChange(int32_t resource, int32_t newStock, int32_t delta,
                                                        uint64_t requester)
{
    (void)newStock;
    // No request of this machine carries an id that was never drawn.
    if (!m_identityDrawn || requester != m_warehouseIdentity)
        return;
    if (VoduvResource* d = VoduvResource::Get(resource))
    {
        d->sharedPending += delta;
        CoreServices::Log(2, "onGlobalResourceChange for '" + std::string(d->name.Text().c_str()) + "' by " +
                                 std::to_string(delta));
        // A unit taken out of the shared stock waits for its delivery.
        for (int64_t i = 0; i < -static_cast<int64_t>(delta) && i < kMostUnitsPerAnswer; ++i)
            m_importList.push_back(resource);
    }
    const int32_t before = m_requestCount--;
    if (before == 1 && m_shippingDeferred)
    {
        HLK_CargoController::ShipImports(m_importList, vec2f(0.0f, 0.0f), 0);
        m_importList.clear();
    }
}
