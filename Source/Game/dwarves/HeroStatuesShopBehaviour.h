// Which hero statues the shop offers and at what price: from the colony level "start_level" on,
// each level reached offers the next statue of a shuffled pool (announced once in the event
// log); each purchase multiplies the price by "cost_ratio", capped at "max_cost"; a killed
// hero's statue goes back to the end of the pool. Acts in single play only.
#pragma once

#include "Source/Game/dwarves/IShopHandler.h"
#include "Source/Game/objects/GameBehaviour.h"
#include "core/BaseString.h"

#include <cstdint>
#include <deque>
#include <vector>

class VoduvResource;

class HeroStatuesShopBehaviour : public GameBehaviour, public IShopHandler
{
public:
    // Posts the event-log notice of a newly offered hero: the name of the event kind. Set by the
    // running game; without it nothing is posted (the statue still counts as announced).
    using AnnounceFn = void (*)(const String& eventKind);
    static void SetAnnounceHook(AnnounceFn fn) { s_announce = fn; }

    struct Statue
    {
        int32_t index = 0;
        String event;
        // Null when no resource bears the element's name: such a record is listed like the
        // others but has no shop count or price to write and no id to match.
        VoduvResource* resource = nullptr;
    };

    static constexpr int32_t kDefaultStartLevel = 8;
    static constexpr int32_t kDefaultStartCost = 10;
    static constexpr float kDefaultCostRatio = 2.0f;
    static constexpr int32_t kDefaultMaxCost = 640;
    // The prices a bad configuration falls back to: nothing is affordable.
    static constexpr int32_t kRefusedCost = 99999;

    // The configuration under the components folder.
    static constexpr const char* kConfigName = "HeroStatuesShop.xml";
    // The scene's shop: the one a loaded game brought, else a new saveable one of the
    // configuration.
    static HeroStatuesShopBehaviour* StartInScene();

    HeroStatuesShopBehaviour();
    ~HeroStatuesShopBehaviour() override;

    // Files itself under IShopHandler, reads the configuration and the statue list, shuffles
    // the pool and sets the first price.
    void Awake() override;
    // Single play: notes the colony level, offers the first statue when due, writes the prices.
    void Start() override;
    // Single play, not on a biome level: one statue per level reached, prices written when due.
    void Update(float dt) override;
    void OnDestroy() override;
    // currentCost, then the offered, pool and announced indices, each list as a count and its
    // values (little-endian). No enabled byte.
    void SaveState(IByteStream& stream) override;
    // Reads that record; indices outside the statue list are read and dropped. False at the
    // first failed read or a count larger than what remains, keeping what was read.
    bool LoadState(IByteStream& stream) override;

    // Single play: the first offered statue of that resource leaves the offer and the price
    // rises.
    void OnItemBought(int32_t resourceId) override;
    // The statue of that resource goes to the back of the pool.
    void ReturnStatue(int32_t resourceId);

    const std::vector<Statue>& GetStatues() const { return m_statues; }
    const std::vector<int32_t>& GetOffered() const { return m_offered; }
    const std::deque<int32_t>& GetPool() const { return m_pool; }
    const std::vector<int32_t>& GetAnnounced() const { return m_announced; }
    float GetCurrentCost() const { return m_currentCost; }
    int32_t GetStartLevel() const { return m_startLevel; }
    int32_t GetMaxCost() const { return m_maxCost; }
    float GetCostRatio() const { return m_costRatio; }

private:
    void OfferNextStatue();
    void RefreshPrices();
    bool IsValidIndex(int32_t index) const { return index >= 0 && index < static_cast<int32_t>(m_statues.size()); }

    int32_t m_startLevel = kDefaultStartLevel;
    int32_t m_startCost = kDefaultStartCost;
    float m_costRatio = kDefaultCostRatio;
    int32_t m_maxCost = kDefaultMaxCost;
    std::vector<Statue> m_statues;
    std::vector<int32_t> m_offered;
    std::deque<int32_t> m_pool;
    std::vector<int32_t> m_announced;
    int32_t m_lastLevel = 0;
    float m_currentCost = 0.0f;
    bool m_dirty = false;

    static inline AnnounceFn s_announce = nullptr;
};
