// Technology scrolls: the pool, arming, handing out and returning, and the saved record.
#include "Source/Game/menus/TechnologyScrollBehaviour.h"

#include "Source/Game/items/Recipe.h"
#include "Source/Game/items/Reciper.h"
#include "Source/Game/items/TechNode.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "core/Container.h"
#include "core/FileUtils.h"
#include "core/GlobalEvents.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"

#include <algorithm>

// Keeps unassigned scroll resources in a pool and moves them onto technologies open for research.
// Awake fills the pool and subscribes to the tree's events, and Update waits for the observed
// item, then arms once and makes the first hand-out. After that the events drive everything: an
// opened technology draws a scroll, a completed one gives its scrolls back. The cells holding
// scrolls and the armed flag are saved; Start replays the loaded cells, so it has to run after
// both Awake and LoadState.
REGISTER_GAME_BEHAVIOUR(TechnologyScrollBehaviour)

namespace TechnologyScrollParts
{
namespace
{
// A saved cell: two int32.
constexpr int kCellBytes = 8;

// Gives null both when no tree exists and when the tree has no node at the cell, so callers need
// one check.
TechNode* NodeAt(const TechnologyScrollBehaviour::Cell& cell)
{
    Reciper* tree = Reciper::InstanceIfExists();
    return tree ? tree->GetTechNode(cell.first, cell.second) : nullptr;
}

// A null recipe or one without a product counts as no scroll.
bool MakesScroll(const Recipe* recipe)
{
    const VoduvResource* product = recipe ? recipe->GetProduct() : nullptr;
    return product && product->HasProperty(Prop_tech_scroll);
}
} // namespace
} // namespace TechnologyScrollParts

using namespace TechnologyScrollParts;

TechnologyScrollBehaviour::~TechnologyScrollBehaviour() { RemoveGlobalEventListeners(this); }

void TechnologyScrollBehaviour::Awake()
{
    // Removing first keeps a repeated Awake from registering the handlers twice, which would hand
    // out two scrolls for one event.
    RemoveGlobalEventListeners(this);
    AddGlobalEventListener(HashString("TechnologyTree_OnOpenTechnology"),
                           GlobalEventListener{new Container<TechnologyScrollBehaviour, void(int32_t, int32_t)>(
                                                   this, &TechnologyScrollBehaviour::OnOpenTechnology),
                                               this});
    AddGlobalEventListener(HashString("TechnologyTree_OnCompleteTechnology"),
                           GlobalEventListener{new Container<TechnologyScrollBehaviour, void(int32_t, int32_t)>(
                                                   this, &TechnologyScrollBehaviour::OnCompleteTechnology),
                                               this});
    m_pool = VoduvResource::ListWithProperty(Prop_tech_scroll);
    for (VoduvResource* scroll : m_pool)
        scroll->known = false;
    // Without the parameter m_observed stays null, and Update then never arms.
    const String& observed = GetParam(HashString("observ_item"));
    m_observed = observed.empty() ? nullptr : VoduvResource::FindByName(HashString(observed.c_str()));
}

void TechnologyScrollBehaviour::OnDestroy() { RemoveGlobalEventListeners(this); }

TechnologyScrollBehaviour::Cell TechnologyScrollBehaviour::FindOpenTechnology() const
{
    Reciper* tree = Reciper::InstanceIfExists();
    if (!tree)
        return {-1, -1};
    // The inner loop has no upper bound: the first null node ends a level, so indices within a
    // level must have no gaps.
    for (int32_t level = 0; level < Reciper::kTechLevels; ++level)
        for (int32_t index = 0;; ++index)
        {
            const TechNode* node = tree->GetTechNode(index, level);
            if (!node)
                break;
            if (node->state == TechNode::kAvailable &&
                std::none_of(node->recipes.begin(), node->recipes.end(), MakesScroll))
                return {index, level};
        }
    return {-1, -1};
}

void TechnologyScrollBehaviour::AttachScroll(const Cell& cell)
{
    TechNode* node = NodeAt(cell);
    if (!node || node->library || m_pool.empty())
        return;
    // The index stays usable for the erase at the end because nothing in between changes the pool.
    const size_t pick = static_cast<size_t>(Random::Int(static_cast<int>(m_pool.size())));
    VoduvResource* scroll = m_pool[pick];
    if (Recipe* recipe = scroll->GetRecipe())
    {
        scroll->known = true;
        recipe->enabled = true;
        recipe->techIndex = cell.first;
        recipe->techLevel = cell.second;
        scroll->LocalizeTexts();
        // During Start the cell is already in m_attached from the load; the search keeps it from
        // being listed, and later saved, twice.
        if (std::find(m_attached.begin(), m_attached.end(), cell) == m_attached.end())
            m_attached.push_back(cell);
        node->recipes.push_back(recipe);
    }
    // The drawn scroll leaves the pool even if it has no recipe, so it cannot be drawn again.
    m_pool.erase(m_pool.begin() + static_cast<std::ptrdiff_t>(pick));
}

void TechnologyScrollBehaviour::Update(float dt)
{
    (void)dt;
    if (m_armed || !m_observed || !m_observed->known)
        return;
    const Recipe* recipe = m_observed->GetRecipe();
    // Being known is not enough: the item also needs an enabled recipe or at least one piece in
    // stock.
    if (!(recipe && recipe->enabled) && m_observed->GetStockCount() <= 0)
        return;
    m_armed = true;
    // The count is fixed beforehand because AttachScroll shrinks the pool. Comparing with the live
    // size, a pool of 4 would stop after 2 rounds, when i is 2 and 2 scrolls are left.
    const size_t rounds = m_pool.size();
    for (size_t i = 0; i < rounds; ++i)
        AttachScroll(FindOpenTechnology());
}

void TechnologyScrollBehaviour::OnOpenTechnology(int32_t index, int32_t level)
{
    // Technologies opened before arming are left to the sweep in Update.
    if (m_armed && !m_pool.empty())
        AttachScroll({index, level});
}

void TechnologyScrollBehaviour::OnCompleteTechnology(int32_t index, int32_t level)
{
    const Cell cell{index, level};
    TechNode* node = NodeAt(cell);
    if (!m_armed || !node)
        return;
    for (size_t i = 0; i < node->recipes.size();)
    {
        Recipe* recipe = node->recipes[i];
        VoduvResource* product = MakesScroll(recipe) ? recipe->GetProduct() : nullptr;
        if (!product)
        {
            ++i;
            continue;
        }
        product->known = false;
        if (Recipe* own = product->GetRecipe())
            own->enabled = false;
        if (std::find(m_pool.begin(), m_pool.end(), product) == m_pool.end())
            m_pool.push_back(product);
        // After the erase the next recipe sits at index i, so i is not advanced on this path.
        node->recipes.erase(node->recipes.begin() + static_cast<std::ptrdiff_t>(i));
        m_attached.erase(std::remove(m_attached.begin(), m_attached.end(), cell), m_attached.end());
        // The scroll just returned is already back in the pool, so this draw can pick it again.
        const Cell open = FindOpenTechnology();
        if (open.first >= 0)
            AttachScroll(open);
    }
}

void TechnologyScrollBehaviour::SaveState(IByteStream& stream)
{
    GameBehaviour::SaveState(stream);
    if (stream.IsOpen())
    {
        FileUtils::WriteInt(stream, static_cast<int32_t>(m_attached.size()));
        for (const Cell& cell : m_attached)
        {
            FileUtils::WriteInt(stream, cell.first);
            FileUtils::WriteInt(stream, cell.second);
        }
    }
    FileUtils::WriteRaw8(stream, m_armed ? 1 : 0);
}

bool TechnologyScrollBehaviour::LoadState(IByteStream& stream)
{
    if (!GameBehaviour::LoadState(stream))
        return false;
    m_attached.clear();
    int32_t count = 0;
    // The count is checked against the bytes left before any cell is read: 3 cells need 24 bytes.
    if (!FileUtils::ReadInt(stream, count) || count < 0 || !FileUtils::CountFits(stream, count, kCellBytes))
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        Cell cell;
        if (!FileUtils::ReadInt(stream, cell.first) || !FileUtils::ReadInt(stream, cell.second))
            return false;
        m_attached.push_back(cell);
    }
    uint8_t armed = 0;
    if (!FileUtils::ReadRaw8(stream, armed))
        return false;
    m_armed = armed != 0;
    // Set only after the whole record was read, so a first load that fails leaves Start with
    // nothing to do.
    m_loaded = true;
    return true;
}

void TechnologyScrollBehaviour::Start()
{
    if (!m_loaded)
        return;
    // Iterates over a copy because AttachScroll may append to m_attached. Only cells are saved, so
    // each draws a random scroll anew.
    const std::vector<Cell> cells = m_attached;
    for (const Cell& cell : cells)
        AttachScroll(cell);
}
