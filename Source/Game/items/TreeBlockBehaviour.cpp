// The trees that are game objects.
#include "Source/Game/items/TreeBlockBehaviour.h"

#include "Source/Game/environment/IVegetationHost.h"
#include "Source/Game/items/ResourceDropBehaviour.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/AnimationBehaviour.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/IRenderWorld.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/render/SpineBehaviour.h"
#include "Source/Game/world/WorldCellEdits.h"
#include "core/Container.h"
#include "core/GlobalEvents.h"
#include "core/Random.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

// Runs a tree as one object standing in the lowest cell of a column of equal front blocks. Start
// reads the settings and schedules two repeating tasks, one measuring the trunk and one dropping
// resources, while Update repairs a damaged trunk and adds a cell when the growth time is up. They
// share the span m_top to m_bottom, which FindTrunkSpan measures anew from the world's grid, so
// the grid and not the object decides how tall the tree is. The number of drops left chooses
// between the ordinary and the withering animations.
REGISTER_GAME_BEHAVIOUR(TreeBlockBehaviour)

namespace
{
constexpr const char* kHitEvent = "Worker_HitBlock";
constexpr const char* kWither = "wither";
constexpr const char* kWitherCut = "wither_cut";
constexpr const char* kWitherIdle = "wither_idle";
// A tree no taller than this gives no drops.
constexpr int32_t kDropMinHeight = 2;

// Infinite or NaN input gives 0, and the clamp keeps the result inside int32_t before the cast.
// "2.6" gives 3; end is left at the first character not read, which ReadBounds relies on.
int32_t RoundedOf(const char* text, char** end)
{
    const double value = std::strtod(text, end);
    return std::isfinite(value) ? static_cast<int32_t>(std::lround(std::clamp(value, -1e9, 1e9))) : 0;
}

// The first behaviour of the object of the class or one derived from it.
template <class T>
T* FirstOf(const GameObject& owner)
{
    for (GameBehaviour* behaviour : owner.GetBehaviours())
        if (auto* found = dynamic_cast<T*>(behaviour))
            return found;
    return nullptr;
}

// The cast to unsigned char is needed because tolower is undefined for negative char values. Both
// texts must end together, so a mere prefix does not match.
bool SameTextNoCase(const std::string& a, const char* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && !b[i];
}
} // namespace

// The listener added in Start holds a pointer to this object, so it has to go before the object
// does.
TreeBlockBehaviour::~TreeBlockBehaviour() { RemoveGlobalEventListeners(this); }

// "3,7" gives (3, 7) and "5" gives (5, 5). For "4," the second parse reads nothing, seen by its
// end pointer not moving, and the result is (4, 4). The comma must follow the first number
// directly: "3 ,7" gives (3, 3).
std::pair<int32_t, int32_t> TreeBlockBehaviour::ReadBounds(const char* text)
{
    if (!text)
        return {0, 0};
    char* end = nullptr;
    const int32_t low = RoundedOf(text, &end);
    if (!end || *end != ',')
        return {low, low};
    char* second = nullptr;
    const int32_t high = RoundedOf(end + 1, &second);
    return {low, second == end + 1 ? low : high};
}

World* TreeBlockBehaviour::GetWorld() const
{
    const GameObject* owner = GetOwner();
    return owner && owner->GetWorld() ? owner->GetWorld() : CurrentWorld;
}

CellPos TreeBlockBehaviour::GetCell() const
{
    const vec2i cell = GetTransform() ? GetTransform()->GetCell() : vec2i(0, 0);
    return CellPos{cell.x, cell.y};
}

void TreeBlockBehaviour::SetAnimation(const char* state)
{
    if (m_animation)
        m_animation->SetState(HashString(state));
}

// Rows grow downwards, so the top has the smaller number. Without a world or a block in the
// object's cell the span is that one cell, which is why the height is at least 1.
void TreeBlockBehaviour::FindTrunkSpan()
{
    const CellPos cell = GetCell();
    m_top = m_bottom = cell.y;
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    if (!world)
        return;
    const int32_t index = world->GetFrontBlockIndex(cell.x, cell.y);
    if (index < 0)
        return;
    while (world->IsInside(cell.x, m_bottom + 1) && world->GetFrontBlockIndex(cell.x, m_bottom + 1) == index)
        ++m_bottom;
    while (world->IsInside(cell.x, m_top - 1) && world->GetFrontBlockIndex(cell.x, m_top - 1) == index)
        --m_top;
}

void TreeBlockBehaviour::UpdateHeightState()
{
    FindTrunkSpan();
    const int32_t height = m_bottom - m_top + 1;
    // An unchanged height leaves the animation alone; otherwise the check each second would cut
    // off a running cut or wither animation. The height starts at 0, so the first call always sets
    // one.
    if (height == m_height)
        return;
    m_height = height;
    if (height == m_maxHeight && m_dropsLeft <= 0)
        SetAnimation(kWither);
    else
        SetAnimation(("to_" + std::to_string(height)).c_str());
}

void TreeBlockBehaviour::ResetDrops()
{
    m_dropsLeft = Random::RangeCrt(m_dropCount);
    m_startDropCount = std::atoi(GetParam(HashString("start_drop_count")).c_str());
}

void TreeBlockBehaviour::Start()
{
    TaskBehaviour::Start();
    FindTrunkSpan();
    GameObject* owner = GetOwner();
    // Only the object in the lowest trunk cell may drive the column; one in a higher cell would
    // grow and repair the same blocks a second time.
    if (owner && GetCell().y != m_bottom)
        GameObject::Destroy(owner);
    if (owner)
    {
        m_spine = FirstOf<SpineBehaviour>(*owner);
        m_animation = FirstOf<AnimationBehaviour>(*owner);
        m_resourceDrop = FirstOf<ResourceDropBehaviour>(*owner);
    }
    if (m_resourceDrop)
        m_resourceDrop->ParseResources(GetParam(HashString("resources")));
    m_dropCount = ReadBounds(GetParam(HashString("drop_count")).c_str());
    // Needs the bounds read just above, since the draw is made between them.
    ResetDrops();
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    // Remembered as the block the trunk consists of: Update compares each trunk cell with it and
    // uses it to refill and grow.
    m_trunkIndex = world ? world->GetFrontBlockIndex(GetCell().x, GetCell().y) : -1;
    m_dropInterval = ReadBounds(GetParam(HashString("drop_interval")).c_str());
    m_growthDuration = static_cast<float>(std::atof(GetParam(HashString("growth_duration")).c_str()));
    m_maxHeight = std::atoi(GetParam(HashString("max_height")).c_str());
    // Comes after the maximum height and the drops are known, because both decide the first
    // animation.
    UpdateHeightState();
    GetScheduler().Schedule([] { return DelayOfSeconds(1.0); },
                            [this](tsc::TaskContext context) {
                                UpdateHeightState();
                                context.Repeat();
                            });
    // The drops' interval is drawn again for every drop.
    GetScheduler().Schedule([this] { return DelayOfSeconds(static_cast<double>(Random::RangeCrt(m_dropInterval))); },
                            [this](tsc::TaskContext context) {
                                DropOnce();
                                context.Repeat();
                            });
    AddGlobalEventListener(HashString(kHitEvent),
                           GlobalEventListener{new Container<TreeBlockBehaviour, void(int32_t, int32_t)>(
                                                   this, &TreeBlockBehaviour::OnWorkerHitBlock),
                                               this});
}

void TreeBlockBehaviour::DropOnce()
{
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    const CellPos cell = GetCell();
    // A hidden tree starts dropping only when its remaining count is below the start count; with 5
    // left and a start count of 5 it waits, with 4 left it goes on.
    if (m_dropsLeft >= m_startDropCount && world && world->IsCellHidden(cell))
        return;
    // Tested before the counter is lowered, so a short tree keeps its drops for later.
    if (m_height <= kDropMinHeight)
        return;
    // The counter is lowered even at zero and may turn negative, so the other tests use <= 0. With
    // 1 left this call still drops, leaves 0 and starts the withering.
    const int32_t before = m_dropsLeft--;
    if (before <= 0)
        return;
    if (m_resourceDrop)
        m_resourceDrop->DropResources();
    if (m_dropsLeft <= 0 && m_animation && !SameTextNoCase(m_animation->GetCurrentState().Text(), kWitherIdle))
        SetAnimation(kWither);
}

void TreeBlockBehaviour::OnWorkerHitBlock(int32_t x, int32_t y)
{
    // The event reports hits on any cell, so hits outside this trunk's column and span are
    // ignored. At height 5 with drops left the animation is "5_cut".
    if (x != GetCell().x || y < m_top || y > m_bottom)
        return;
    if (m_dropsLeft > 0)
        SetAnimation((std::to_string(m_height) + "_cut").c_str());
    else
        SetAnimation(kWitherCut);
}

void TreeBlockBehaviour::Update(float dt)
{
    TaskBehaviour::Update(dt);
    World* world = GetWorld();
    const IGameWorld* grid = IGameWorld::Of(world);
    IVegetationHost* host = IVegetationHost::Get();
    GameObject* owner = GetOwner();
    if (!grid || !host || !owner)
        return;
    const CellPos cell = GetCell();
    // A trunk cell that lost its block: the top cell goes instead (its drops fall) and the cell
    // gets its trunk back, with no new object made for it, so the tree is one cell shorter.
    for (int32_t row = m_top; row <= m_bottom; ++row)
    {
        if (grid->GetFrontBlockIndex(cell.x, row) == m_trunkIndex)
            continue;
        if (row != m_top)
        {
            // The switch is global, so its former value is put back afterwards. With rows 10 to 14
            // and row 12 lost, cell 10 is crashed, 12 is refilled and the next measurement gives
            // 11 to 14.
            const bool spawn = SpawnBlockSwitch;
            SpawnBlockSwitch = false;
            host->CrashBlock(*world, CellPos{cell.x, m_top});
            host->SetFrontBlock(*world, CellPos{cell.x, row}, m_trunkIndex, false);
            SpawnBlockSwitch = spawn;
        }
        UpdateHeightState();
        // A tree cut down to its last cell gets a new set of drops for its next growth.
        if (m_height == 1)
            ResetDrops();
    }
    // The loop above refills this cell while a higher one can be given up, so the object ends here
    // once its last cell is gone.
    if (grid->GetFrontBlockIndex(cell.x, cell.y) != m_trunkIndex)
    {
        GameObject::Destroy(owner);
        return;
    }
    if (m_height >= m_maxHeight)
        return;
    m_growthTimer += dt;
    if (m_growthTimer < m_growthDuration)
        return;
    --m_top;
    // Reset even if the cell above turns out to be taken, so the next attempt waits the full
    // growth time again.
    m_growthTimer = 0.0f;
    // A taken cell above, or one with a player's order, gets nothing; the next span search puts
    // the top back.
    if (grid->IsInside(cell.x, m_top) && grid->GetFrontBlockIndex(cell.x, m_top) < 0 &&
        !host->HasOrderAt(*world, CellPos{cell.x, m_top}))
    {
        host->SetFrontBlock(*world, CellPos{cell.x, m_top}, m_trunkIndex, true);
        UpdateHeightState();
    }
}

void TreeBlockBehaviour::Render()
{
    GameObject* owner = GetOwner();
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    IRenderWorld* view = IRenderWorld::Current();
    if (!m_spine || !owner || !view || !Frustum::Instance()->IsRectVisible(owner->GetSizeRect()) ||
        (world && world->IsCellHidden(GetCell())))
        return;
    const float zoom = Scale::GetZoom();
    const vec2f offset = view->GetRenderView().cameraOffset;
    const vec2f& position = GetTransform()->GetPosition();
    const float height = owner->GetSizeRect().GetSize().y;
    // The skeleton is placed half the owner's height below its position. With y 100, height 60,
    // camera offset -20 and zoom 2 that is (30 + 100 - 20) * 2 = 220.
    m_spine->PushDraw(kDrawLayer, vec2f((position.x + offset.x) * zoom, (height / 2.0f + position.y + offset.y) * zoom),
                      zoom);
}
