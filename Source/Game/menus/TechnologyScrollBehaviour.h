// Hands out technology scrolls: resources with the property "tech_scroll" whose recipes are not in
// the fixed tree. Once the colony has met the trigger item ("observ_item"), every
// technology open for research receives one scroll recipe drawn at random from the pool; the
// recipe shows among the technology's recipes, and a completed technology's scrolls go back to
// the pool for the next open technology.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"

#include <cstdint>
#include <utility>
#include <vector>

class VoduvResource;

class TechnologyScrollBehaviour : public GameBehaviour
{
public:
    // A technology's place: (index in its level, level).
    using Cell = std::pair<int32_t, int32_t>;

    ~TechnologyScrollBehaviour() override;

    // Registers the two technology events, builds the pool of every scroll resource (made
    // unknown) and looks up the trigger item.
    void Awake() override;
    // After a load: attaches a scroll again to every saved cell.
    void Start() override;
    // Arms once the trigger item is known and open or in stock, then hands out a scroll to open
    // technologies as long as the pool lasts.
    void Update(float dt) override;
    void OnDestroy() override;
    // The enabled byte, then N, the N cells and the armed byte.
    void SaveState(IByteStream& stream) override;
    bool LoadState(IByteStream& stream) override;

    // The first technology, level then index, open for research and holding no scroll; (-1, -1)
    // when none.
    Cell FindOpenTechnology() const;
    // Gives the technology at the cell a scroll drawn from the pool.
    void AttachScroll(const Cell& cell);
    void OnOpenTechnology(int32_t index, int32_t level);
    void OnCompleteTechnology(int32_t index, int32_t level);

    bool IsArmed() const { return m_armed; }
    bool IsLoaded() const { return m_loaded; }
    const std::vector<Cell>& GetAttachedCells() const { return m_attached; }
    const std::vector<VoduvResource*>& GetPool() const { return m_pool; }

private:
    VoduvResource* m_observed = nullptr;
    std::vector<VoduvResource*> m_pool;
    std::vector<Cell> m_attached;
    bool m_armed = false;
    bool m_loaded = false;
};
