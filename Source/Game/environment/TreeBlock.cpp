// The block instances of tree trunks.
#include "Source/Game/environment/TreeBlock.h"

#include "Source/Game/environment/IVegetationHost.h"
#include "Source/Game/environment/TornadoEntity.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/render/SpineAnimator.h"
#include "Source/Game/world/BlockType.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "framework/engDraw.h"

#include <cstdlib>

namespace
{
// A dwarf this near (squared cells) lets a "growth_near_dwarf" tree show one cell more.
constexpr int64_t kDwarfNearSq = 9;
// The chance a second that a tree with a variant idle plays it.
constexpr float kTreeVariantChance = 0.1f;
// Day-night phases that show the day skin.
constexpr int32_t kTreeDayPhase = 0;
constexpr int32_t kTreeDawnPhase = 4;
// A tornado this many times its size (in columns) away makes a tree sway.
constexpr float kTreeTornadoReach = 6.0f;

// Yields whole components from 0 to 255. A Color1 value is scaled by 255 and cut off by the cast,
// so 0.5 becomes 127; other colour values pass unscaled. A property that is not a colour gives
// white.
Color3i TreeLightColour(const BlockType& type)
{
    const PropertyValue& value = type.properties.FindValue(Prop_color);
    if (value.kind != PropertyValue::KindColor)
        return Color3i(255, 255, 255);
    const float scale = value.value.type == SimpleVariant::Color1 ? 255.0f : 1.0f;
    return Color3i(static_cast<int32_t>(value.value.FloatAt(0) * scale),
                   static_cast<int32_t>(value.value.FloatAt(1) * scale),
                   static_cast<int32_t>(value.value.FloatAt(2) * scale));
}

bool TreeIsDayPhase(int32_t phase) { return phase == kTreeDayPhase || phase == kTreeDawnPhase; }
} // namespace

// Five names for each height from 1 to 6, found at (height - 1) * 5 + offset. Offset 0 is the
// growth into that height, and the other offsets are the state values themselves, so the order
// within a row must match those values. Height 3 starts at index 10, "2_to_3".
const std::array<const char*, 30> TreeBlock::kAnimationNames = {
    "0_to_1", "1_slots", "1_slots_01", "1_slots_cut", "1_slots_tornado", //
    "1_to_2", "2_slots", "2_slots_01", "2_slots_cut", "2_slots_tornado", //
    "2_to_3", "3_slots", "3_slots_01", "3_slots_cut", "3_slots_tornado", //
    "3_to_4", "4_slots", "4_slots_01", "4_slots_cut", "4_slots_tornado", //
    "4_to_5", "5_slots", "5_slots_01", "5_slots_cut", "5_slots_tornado", //
    "5_to_6", "6_slots", "5_slots_01", "6_slots_cut", "6_slots_tornado"};

TreeBlock::TreeBlock(World* world, const CellPos& cell, int32_t blockIndex)
    : BlockInstance(cell, blockIndex), m_world(world)
{
    m_height = ComputeHeight();
}

TreeBlock::~TreeBlock() = default;

// Besides measuring, this moves m_cell down to the foot of the column, on which drawing, lighting
// and cell tests rely. Rows count downwards: top 12 and bottom 15 give height 4, or 5 when the
// type has the property and a dwarf is near the foot. Without a front block at the cell the height
// is 0.
int32_t TreeBlock::ComputeHeight()
{
    const IGameWorld* world = IGameWorld::Of(m_world);
    if (!world || !world->GetFrontBlock(m_cell.x, m_cell.y))
        return 0;
    int32_t top = m_cell.y;
    int32_t bottom = m_cell.y;
    if (const IVegetationHost* host = IVegetationHost::Get())
        host->GetColumnSpan(*m_world, m_cell.x, m_cell.y, top, bottom);
    // The instance follows the foot of its column.
    if (bottom != m_cell.y)
        m_cell.y = bottom;
    const int32_t h = bottom - top + 1;
    const BlockType* type = world->GetBlockType(m_blockType);
    if (type && type->HasProperty(Prop_growth_near_dwarf))
        if (const IVegetationHost* host = IVegetationHost::Get(); host && host->IsDwarfNear(m_cell, kDwarfNearSq))
            return h + 1;
    return h;
}

// Tests two cells only: the foot and the one m_height rows above it, which lies just over the
// trunk. With the foot at row 15 and height 4 these are rows 15 and 11.
bool TreeBlock::IsBaseOrTopVisible() const
{
    const Frustum* frustum = Frustum::Instance();
    return frustum->IsCellVisible(vec2i(m_cell.x, m_cell.y)) ||
           frustum->IsCellVisible(vec2i(m_cell.x, m_cell.y - m_height));
}

// Asking for the current state again does nothing, so Update may call this each frame without
// restarting the animation.
void TreeBlock::SetAnimState(int32_t state)
{
    if (!m_entity || state == m_animState)
        return;
    m_animState = state;
    if (state == kGrow)
    {
        if (!IsBaseOrTopVisible())
        {
            // Out of view the growth is not shown: straight to the idle.
            m_entity->ClearTracks();
            m_animState = -1;
            SetAnimState(kIdle);
            return;
        }
        if (m_height >= 1 && m_height <= 6)
            m_entity->SetAnimationByName(String(kAnimationNames[static_cast<size_t>((m_height - 1) * 5)]), false);
        return;
    }
    if (state < kIdle || state > kTornado)
        return;
    if (state == kIdleVariant && m_variantCount < 2)
        return;
    const int32_t index = (m_height - 1) * 5 + state;
    // Height 0 gives a negative index and height 7 would begin at 30, past the table; in both
    // cases the entity keeps what it was playing.
    if (index < 0 || index >= static_cast<int32_t>(kAnimationNames.size()))
        return;
    // The other states play once, and Update returns them to the idle when they finish.
    const bool loop = state == kIdle || state == kTornado;
    m_entity->SetAnimationByName(String(kAnimationNames[static_cast<size_t>(index)]), loop);
}

void TreeBlock::SetSkin(bool day)
{
    const IGameWorld* world = IGameWorld::Of(m_world);
    const BlockType* type = world ? world->GetBlockType(m_blockType) : nullptr;
    if (!type || !m_entity)
        return;
    m_entity->SetSkinByName(type->properties.GetString(day ? Prop_param2 : Prop_param3).c_str());
    m_skinIsDay = day ? 1 : 0;
}

void TreeBlock::Update(float dt)
{
    const IGameWorld* world = IGameWorld::Of(m_world);
    if (m_needsInit)
    {
        // Cleared before the type is looked up, so the set-up is tried once only; if it yields no
        // entity, the animation and drawing code skips this tree.
        m_needsInit = 0;
        if (const BlockType* type = world ? world->GetBlockType(m_blockType) : nullptr)
        {
            m_layer = static_cast<int32_t>(type->properties.GetFloat(Prop_layer, 0.0f, 0.0f));
            m_entity = SpineAnimator::Instance()->CreateEntity(HashString(type->properties.GetString(Prop_param1)), 0);
            if (type->HasProperty(Prop_tree_light))
                if (IVegetationHost* host = IVegetationHost::Get())
                {
                    m_hasLight = 1;
                    host->AddCellLight(*m_world, CellPos{m_cell.x, m_cell.y - 1},
                                       static_cast<int32_t>(type->properties.GetFloat(Prop_tree_light, 0.0f, 1.0f)),
                                       TreeLightColour(*type), type->properties.GetFloat(Prop_intensity, 0.0f, 1.0f));
                }
            if (m_entity)
            {
                if (type->HasProperty(Prop_param2))
                {
                    // Only a type with both skins follows the day-night phase; one with param2
                    // alone keeps that skin throughout.
                    if (type->HasProperty(Prop_param3))
                    {
                        m_dayNightSkins = 1;
                        SetSkin(TreeIsDayPhase(world->GetDayPhase()));
                    }
                    else
                        SetSkin(true);
                }
                m_entity->SetSpeed(1.2f - 0.4f * Random::Float());
                for (int i = 0; i < 10; ++i)
                    m_entity->Update(10.0f * Random::Float(), true);
                // This single name decides for all heights whether the variant idle is used.
                if (m_entity->FindAnimation("1_slots_01"))
                    m_variantCount = 2;
            }
        }
        // Must follow the creation of the entity, since SetAnimState ignores calls without one.
        if (m_height > 0)
            SetAnimState(kIdle);
    }
    if (m_entity)
    {
        if (m_dayNightSkins && world)
        {
            const bool day = TreeIsDayPhase(world->GetDayPhase());
            if (day != (m_skinIsDay != 0))
                SetSkin(day);
        }
        // Out of view or without detail the animation stands still, so a growth could not reach
        // its end; it is dropped for the idle of the present height. Other states simply pause.
        if (Scale::Instance()->IsDetailVisible() && IsBaseOrTopVisible())
            m_entity->Update(dt, true);
        else if (m_animState == kGrow)
        {
            m_entity->ClearTracks();
            m_animState = -1;
            SetAnimState(kIdle);
        }
        if ((m_animState == kGrow || m_animState == kIdleVariant || m_animState == kCut) &&
            m_entity->IsAnimationFinished())
            SetAnimState(kIdle);
    }
    // Only the distance in columns counts, not in rows: a size of 5 reaches 30 columns to either
    // side. Coming last, this overrides whatever state was set above, and a tree returns to the
    // idle here only if it was swaying.
    const TornadoEntity* tornado = FindNearestTornado(vec2i(m_cell.x, m_cell.y));
    if (tornado && tornado->lifetime > 0.0f &&
        tornado->size * kTreeTornadoReach >= static_cast<float>(std::abs(tornado->GetCellPos().x - m_cell.x)))
        SetAnimState(kTornado);
    else if (m_animState == kTornado)
        SetAnimState(kIdle);
}

void TreeBlock::Tick(float elapsed)
{
    (void)elapsed;
    // Any change of height, a loss included, starts the growth animation of the new height.
    const int32_t height = ComputeHeight();
    if (height != m_height)
    {
        m_height = height;
        SetAnimState(kGrow);
    }
    // The elapsed time is not used, so the chance applies to each call.
    if (m_variantCount > 1 && Random::Float() < kTreeVariantChance)
        SetAnimState(kIdleVariant);
}

void TreeBlock::Draw(float x, float y, int32_t pass)
{
    if (m_height <= 0 || pass != m_layer || m_animState == -1 || !IsBaseOrTopVisible() || !m_entity ||
        !Scale::Instance()->IsDetailVisible())
        return;
    const IGameWorld* world = IGameWorld::Of(m_world);
    IVegetationHost* host = IVegetationHost::Get();
    if (!world || !host)
        return;
    // One light colour, taken at the foot, tints the whole tree.
    const Color3i light = host->GetLightAtCell(*m_world, m_cell, m_blockType);
    engDraw::Instance()->SetColorRGBA(light.r, light.g, light.b, 255);
    const float zoom = Scale::GetZoom();
    const float cs = static_cast<float>(world->GetCellSize());
    m_entity->SetScale(zoom);
    // The entity is placed at the bottom centre of the foot cell: for cell (10, 20) and a cell
    // size of 32 that is (336 + x, 672 + y), times the zoom.
    m_entity->Draw(vec2f(((static_cast<float>(m_cell.x) + 0.5f) * cs + x) * zoom,
                         ((static_cast<float>(m_cell.y) + 1.0f) * cs + y) * zoom));
}

void TreeBlock::OnAttack(IEnemyBase* attacker)
{
    (void)attacker;
    if (IsBaseOrTopVisible())
        SetAnimState(kCut);
}

bool TreeBlock::OnCrash(const CellPos& cell)
{
    (void)cell;
    // Takes back the light that the first Update placed in the cell above the foot.
    if (m_hasLight)
        if (IVegetationHost* host = IVegetationHost::Get())
            host->RemoveCellLight(*m_world, CellPos{m_cell.x, m_cell.y - 1});
    return true;
}

bool TreeBlock::OccupiesCell(const CellPos& cell, int32_t typeIndex) const
{
    (void)typeIndex;
    // Foot 15 and height 4 cover rows 12 to 15. The extra row granted by a near dwarf counts too,
    // and height 0 covers nothing.
    return cell.x == m_cell.x && cell.y >= m_cell.y - m_height + 1 && cell.y <= m_cell.y;
}
