// The cave god: its wake-up at the altar, the judgement of the offerings, the skeleton events'
// effects (the blessing, the gifts, the sand blow, the quakes) and its record.
#include "Source/Game/races/CaveGodEntity.h"

#include "Source/Game/ai/AI_TaskCaveGodConvertToDirtAndTrees.h"
#include "Source/Game/ai/AI_TaskMessages.h"
#include "Source/Game/ai/AI_TaskWaits.h"
#include "Source/Game/combat/MForest.h"
#include "Source/Game/creatures/Animal.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/ItemEntityDrawer.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/render/AniShake.h"
#include "Source/Game/render/IGameCamera.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/World.h"
#include "core/FileUtils.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "core/SaveVersion.h"

#include <algorithm>
#include <cstdlib>
#include <string>

// Drives a visit of the god as two chains of queued tasks. WakeUp moves it to the altar and queues
// the arrival, and messages sent by those tasks raise the arrived and ready flags. Once the queue
// is empty with both flags up, Think judges the offerings and queues the closing chain, whose last
// message lowers the flags. The world is changed elsewhere: Update hands the skeleton's event of
// the frame to OnSkeletonEvent, so blessings, gifts and blows happen when the animation reaches
// them. The two radii and the angry count outlive a visit and go into the record.
REGISTER_GAME_OBJECT(CaveGodEntity)

namespace
{
// GiveGifts draws its index with a literal 5, so a name added or removed here needs that number
// changed too.
constexpr const char* kOres[] = {"iron", "silver", "gold", "mithril", "coal"};
// The cell flag that keeps a cell out of the sand blow.
constexpr uint16_t kNoSandFlag = 0x800;
constexpr int32_t kSmashSize = 7;
// Cells handed to the disc walk, kept so that a blow allocates nothing once warmed up.
std::vector<DynamicEntity*> s_offerings;

void PlayAt(const String& name, const vec2f& position)
{
    if (Sounds* sounds = Sounds::InstanceIfExists())
        sounds->Play(name, position, vec2f(0.0f, 0.0f));
}

void Shake(float amplitude)
{
    if (IGameCamera* camera = IGameCamera::Get())
        camera->GetCameraAnimation().AddAnimation(new AniShake(10.0f, amplitude, 0.3f, 0));
}
// Whether the cell's back block has the property, whatever stands in front of it.
bool BackBlockHasProperty(const World& world, int32_t x, int32_t y, int32_t property)
{
    const BlockType* type = world.GetBlockType(world.GetBackBlockIndex(x, y));
    return type && type->HasProperty(property);
}
} // namespace

CaveGodEntity::~CaveGodEntity() = default;

String CaveGodEntity::Text(const char* key) const
{
    const Item* item = GetItem();
    return item ? item->GetParam(HashString(key)) : String();
}

ItemEntity* CaveGodEntity::FindAltar() const
{
    World* world = GetWorld();
    return world ? world->FindItemEntity(Prop_god_altar) : nullptr;
}

// ---- Messages ----

void CaveGodEntity::OnMessage(const String& message, const SimpleVariant& value)
{
    (void)value;
    if (message == "spawn")
        WakeUp();
    else if (message == "arrived")
    {
        if (m_arrived)
            return;
        m_arrived = true;
        s_offerings.clear();
        const World* world = GetWorld();
        const vec2i& cell = GetCellPos();
        // Strictly more than 8, so nine offerings skip the wait and eight do not. Clear drops the
        // idle wait and the "ready" message still queued behind this one, so the flag is raised
        // here by hand.
        if (world && world->FindDroppedAt(CellPos{cell.x, cell.y}, 1, s_offerings).size() >
                         static_cast<size_t>(kEnoughOfferings))
        {
            m_ready = true;
            AI_TaskManagerV2::Clear();
        }
        else if (m_ready)
            AI_TaskManagerV2::Clear();
    }
    else if (message == "ready")
    {
        if (m_ready)
            return;
        // "ready" may come before the god has arrived. It is then only noted: clearing the queue
        // at that point would also drop the pending "arrived" message.
        m_ready = true;
        if (m_arrived)
            AI_TaskManagerV2::Clear();
    }
    else if (message == "gone")
    {
        // Lowering the flags lets the next "spawn" through. The radii and the angry count stay, so
        // they build up over visits.
        m_shown = false;
        m_arrived = false;
        m_ready = false;
    }
}

SimpleVariant CaveGodEntity::Query(const String& message)
{
    if (message != "can_arrive")
        return SimpleVariant();
    const float count = ItemEntity::GetParam(HashString("count"), 2.0f);
    // A count of 0 is raised to 2 and 250 is cut to 100. With a limit of 2 the answer turns false
    // after the second angry visit in a row.
    const auto limit = static_cast<int32_t>(std::min(std::max(count, 2.0f), 100.0f));
    return SimpleVariant(m_angryCount < limit);
}

// ---- The visit ----

void CaveGodEntity::WakeUp()
{
    if (m_arrived)
        return;
    const ItemEntity* altar = FindAltar();
    if (!altar)
        return;
    m_shown = true;
    // The move comes first because the offerings are later looked up at the god's own cell, which
    // has to be the altar's.
    SetCell(altar->GetCellPos());
    SpineAniWrapper* skeleton = GetSkeleton();
    if (skeleton && skeleton->GetInstance())
        skeleton->GetInstance()->ClearTrack();
    PlayAt(String("god_wakeup"), GetTransform()->GetPosition());
    // "arrived" goes out only after the show animation is done, and "ready" only after the idle
    // time, unless the queue is cleared in between.
    Add(new AI_TaskSpineAndWaitForDone(skeleton, Text("show")));
    Add(new AI_TaskSendMessage(this, String("arrived")));
    auto* wait = new AI_TaskSpineAndWait(skeleton, Text("idle"));
    wait->duration = static_cast<float>(std::atof(Text("idle_time").c_str()));
    Add(wait);
    Add(new AI_TaskSendMessage(this, String("ready")));
}

void CaveGodEntity::Think()
{
    // The queue test keeps the judgement from repeating: the chain queued below keeps it filled
    // until "gone" has lowered both flags.
    if (!IsEmpty() || !m_arrived || !m_ready)
        return;
    // Without an altar the chance stays 0, which cannot exceed a draw of 0 or more, so the visit
    // ends angry.
    float chance = 0.0f;
    if (ItemEntity* altar = FindAltar())
    {
        chance = altar->Query(String("chance")).AsFloat(0.5f);
        if (World* world = GetWorld())
        {
            s_offerings.clear();
            const vec2i& cell = GetCellPos();
            for (DynamicEntity* offering : world->FindDroppedAt(CellPos{cell.x, cell.y}, 1, s_offerings))
            {
                offering->SetCollectState(3);
                offering->SetLifeTime(5.0f, 1.0f);
            }
        }
    }
    const bool pleased = chance > Random::Float();
    std::string chain = "&";
    const char* const happy[] = {"happy", "gift", "idle", "hide"};
    const char* const angry[] = {"angry", "earthquake", "idle_angry", "hide_angry"};
    if (pleased)
        m_angryCount = 0;
    else
        ++m_angryCount;
    // The four names go out as one text: a, b, c and d become "&,a,b,c,d". A single task plays
    // them all, so "gone" waits for the end of the hiding animation.
    for (const char* key : pleased ? happy : angry)
        chain += std::string(",") + Text(key).c_str();
    Add(new AI_TaskSpineAndWaitForDone(GetSkeleton(), String(chain.c_str())));
    Add(new AI_TaskSendMessage(this, String("gone")));
}

// ---- The frame and the skeleton's events ----

void CaveGodEntity::Update(float dt)
{
    ItemEntity::Update(dt);
    AI_TaskManagerV2::Update(dt);
    const SpineAniWrapper* skeleton = GetSkeleton();
    if (!skeleton)
        return;
    const String& event = skeleton->GetEvent();
    // An empty name must not get through: it would equal the text of an event key that has no
    // value and set off that effect.
    if (!event.empty())
        OnSkeletonEvent(event);
}

void CaveGodEntity::OnSkeletonEvent(const String& event)
{
    const vec2f position = GetTransform()->GetPosition();
    if (event == Text("gift_event"))
    {
        // The first blessing goes from radius 3 to 6. The step added to the gift radius further
        // down makes the next one go from 6 to 9.
        AddDuringUpdate(new AI_TaskCaveGodConvertToDirtAndTrees(
            m_giftRadius, m_giftRadius + kRadiusStep, kBlessingSeconds,
            [this](int32_t radius) { ConvertToLand(GetCellPos(), radius); },
            [this] {
                World* world = GetWorld();
                const vec2i& cell = GetCellPos();
                if (world)
                    MForest::Cast(*world, CellPos{cell.x, cell.y}, world->FindItem(HashString("god_forest")), true);
            }));
        // Taken down only from 6 upwards: 6 becomes 3 and 5 stays 5, so a blessing never brings
        // the blow's radius below the start radius.
        if (m_hitRadius > 5)
            m_hitRadius -= kRadiusStep;
        m_giftRadius += kRadiusStep;
        GiveGifts();
    }
    if (event == Text("hit_event"))
    {
        Shake(17.0f);
        // The blow uses the radius before it grows, so the first covers 3 and the next 4.
        SandBlow();
        ++m_hitRadius;
        m_giftRadius = kStartRadius;
        PlayAt(String("hit_god"), position);
    }
    else if (event == Text("earthquake_event"))
    {
        Shake(7.0f);
        PlayAt(String("earthquake"), position);
    }
    else if (event == Text("left_event") || event == Text("right_event"))
    {
        World* world = GetWorld();
        const vec2i& cell = GetCellPos();
        // Both squares are 7 by 7 and include the god's column and row. For a god at (20, 30) the
        // left one covers columns 14 to 20, the right one 20 to 26, and both rows 24 to 30.
        const int32_t first = event == Text("left_event") ? cell.x - (kSmashSize - 1) : cell.x;
        if (world)
            for (int32_t y = cell.y - (kSmashSize - 1); y <= cell.y; ++y)
                for (int32_t x = first; x < first + kSmashSize; ++x)
                    if (world->IsInside(x, y))
                    {
                        world->CrashBlock(x, y, -1, 0, 0, false, true);
                        world->CrashBlock(x, y, -1, 0, 0, false, true);
                    }
        PlayAt(String("hit_god"), position);
    }
}

void CaveGodEntity::ForEachCellInDisc(const World& world, const vec2i& centre, int32_t radius,
                                      const std::function<void(int32_t x, int32_t y)>& visit)
{
    auto pass = [&](int32_t x, int32_t y) {
        if (world.IsInside(x, y))
            visit(x, y);
    };
    // The centre column is walked on its own and the rows below start one cell to the side of it,
    // so no cell is visited twice.
    for (int32_t y = centre.y - radius; y <= centre.y + radius; ++y)
        pass(centre.x, y);
    // Radius 0 has visited the centre cell alone and a negative radius nothing; a negative one
    // must not go on to size and index the table below.
    if (radius <= 0)
        return;
    // The integer midpoint circle (error term from 2 - 2r) walks the row offset from r down to 0
    // while the half-width grows; each row keeps the widest half-width the walk reaches in it.
    std::vector<int32_t> half(static_cast<size_t>(radius) + 1, 0);
    int32_t row = -radius;
    int32_t width = 0;
    int32_t error = 2 - 2 * radius;
    do
    {
        half[static_cast<size_t>(-row)] = std::max(half[static_cast<size_t>(-row)], width);
        // The first two tests need the error as it stood at the start of the step. For radius 3
        // the walk gives half-widths 1, 2 and 3 for offsets 3, 2 and 1.
        const int32_t e = error;
        if (e <= width)
            error += ++width * 2 + 1;
        if (e > row || error > width)
            error += ++row * 2 + 1;
    } while (row < 0);
    // The loop ends on reaching row 0 without recording it, so the middle row gets its width here.
    // For radius 3 that is 3, and the disc comes to 37 cells.
    half[0] = std::max(half[0], width);
    for (int32_t offset = radius; offset >= 0; --offset)
        for (int32_t j = 1; j <= half[static_cast<size_t>(offset)]; ++j)
        {
            pass(centre.x + j, centre.y + offset);
            pass(centre.x - j, centre.y + offset);
            if (offset != 0)
            {
                pass(centre.x + j, centre.y - offset);
                pass(centre.x - j, centre.y - offset);
            }
        }
}

void CaveGodEntity::ConvertToLand(const vec2i& cell, int32_t radius)
{
    World* world = GetWorld();
    if (!world)
        return;
    const std::vector<int32_t> land = world->FindBlockTypesWithProperty(Prop_land);
    const int32_t horizon = world->GetHorizonRow();
    // At least 1, as it is used as a divisor.
    const int32_t depth = std::max(1, world->GetHeight() - horizon);
    ForEachCellInDisc(*world, cell, radius, [&](int32_t x, int32_t y) {
        int32_t block = -1;
        if (!land.empty())
        {
            // The land types are spread evenly from the horizon down. With the horizon at 100, a
            // height of 400 and three types, row 250 gives 150 * 3 / 300 = 1, the second type;
            // rows above the horizon give the first.
            const int64_t band =
                static_cast<int64_t>(std::max(0, y - horizon)) * static_cast<int64_t>(land.size()) / depth;
            block = land[static_cast<size_t>(std::min<int64_t>(band, static_cast<int64_t>(land.size()) - 1))];
        }
        if (world->FrontBlockHasProperty(x, y, Prop_sand))
            world->SetFrontBlock(x, y, block, false);
        if (BackBlockHasProperty(*world, x, y, Prop_sand))
            world->SetBackBlock(x, y, block);
        world->AddCellEffect(x + y * world->GetWidth(), 1, 0, 0);
    });
}

void CaveGodEntity::SandBlow()
{
    World* world = GetWorld();
    if (!world)
        return;
    const int32_t sand = world->FindBlockTypeIndex(HashString("sand"));
    const vec2i& centre = GetCellPos();
    ForEachCellInDisc(*world, centre, m_hitRadius, [&](int32_t x, int32_t y) {
        // A flagged cell also shields the one directly above it: a flag at (10, 21) spares (10,
        // 20) as well.
        if (world->TestCellFlags(x, y, kNoSandFlag) ||
            (world->IsInside(x, y + 1) && world->TestCellFlags(x, y + 1, kNoSandFlag)))
            return;
        bool changed = false;
        if (world->FrontBlockHasProperty(x, y, Prop_dirt))
        {
            world->SetFrontBlock(x, y, sand, false);
            changed = true;
        }
        if (BackBlockHasProperty(*world, x, y, Prop_dirt))
        {
            world->SetBackBlock(x, y, sand);
            changed = true;
        }
        if (changed && world->IsInside(x, y + 1))
            world->AddCellEffect(x + (y + 1) * world->GetWidth(), 1, 0, 0);
        // Runs whether or not the cell itself changed, so a tree on ground that is not dirt breaks
        // too.
        if (world->IsInside(x, y - 1) && world->BlockHasAnyProperty(x, y - 1, true, {Prop_tree}))
            world->CrashBlock(x, y - 1, -1, 0, 0, false, true);
    });
}

void CaveGodEntity::GiveGifts()
{
    World* world = GetWorld();
    if (!world)
        return;
    vec2f launch = GetTransform()->GetPosition();
    // The view has to be made inside the call: the String behind it is a temporary that lives only
    // until the end of this statement.
    if (const SpineAniWrapper* skeleton = GetSkeleton())
        launch = launch + skeleton->GetBonePosition(std::string_view(Text("gift_bone").c_str()), 1, 1.0f);
    const vec2i& cell = GetCellPos();
    for (int32_t i = Random::Range(3, 4); i > 0; --i)
        if (Creature* animal = Animal::SpawnRandomKind(cell))
        {
            animal->SetPosition(launch);
            // One factor scales both parts, so the direction stays the same and only the force
            // varies: 1.5 gives (-150, -45).
            const float d = Random::Float() + 1.0f;
            animal->AddImpulse(vec2f(-100.0f * d, -30.0f * d));
        }
    const char* ore = kOres[Random::Int(5)];
    const int32_t count = Random::Range(7, 10);
    const int32_t resource = world->FindResourceIndex(HashString(ore));
    if (resource >= 0)
    {
        std::vector<DynamicEntity*> dropped;
        world->DropResourcesAt(dropped, resource, -1, count, launch.x, launch.y, 0);
        for (DynamicEntity* drop : dropped)
            if (drop)
                drop->SetOwner(-1);
    }
}

bool CaveGodEntity::Draw(const vec2f& offset)
{
    SetDrawLayer(kBackLayer);
    return ItemEntity::Draw(offset);
}

void CaveGodEntity::QueueMoreDrawers(const vec2f& offset, const Color4i& colour)
{
    ::Render* render = ::Render::Instance();
    render->PushDrawer(kFrontLayer, render->NewDrawer<ItemEntityDrawer>(offset, 1, this), colour);
}

void CaveGodEntity::DrawImage(float dx, float dy, int32_t index)
{
    if (!m_shown)
        return;
    SpineAniWrapper* skeleton = GetSkeleton();
    SpineAnimationEntity* instance = skeleton ? skeleton->GetInstance() : nullptr;
    const String divSlot = Text("div_slot");
    const int32_t split = instance && !divSlot.empty() ? instance->FindSlotIndex(HashString(divSlot)) : -1;
    // A range ending below 1 would draw to the end: a split at the first two slots draws whole.
    if (split < 2)
    {
        if (index == 0)
            ItemEntity::DrawImage(dx, dy, 0);
        return;
    }
    // With the split at slot 5, pass 0 draws slots 0 to 4 and pass 1 starts at 5 with an end of 0,
    // which means up to the last slot.
    instance->SetDrawRange(index == 0 ? 0 : split, index == 0 ? split - 1 : 0);
    ItemEntity::DrawImage(dx, dy, 0);
    // The whole skeleton again for anything else that draws it.
    instance->SetDrawRange(0, 0);
}

// ---- The record ----

void CaveGodEntity::SaveState(IByteStream& stream)
{
    FileUtils::WriteRaw8(stream, m_arrived ? 1 : 0);
    FileUtils::WriteInt(stream, m_hitRadius);
    FileUtils::WriteInt(stream, m_giftRadius);
    FileUtils::WriteInt(stream, m_angryCount);
    ItemEntity::SaveState(stream);
}

bool CaveGodEntity::LoadState(IByteStream& stream)
{
    const int32_t version = FileUtils::GetLoadVersion();
    // The project's own files written before the god had a record carry the entity's only.
    const bool ownRecord =
        version < SaveVersion::kCaveGoblinStateMissing || version >= SaveVersion::kCaveGoblinSpawnState;
    if (ownRecord)
    {
        uint8_t arrived = 0;
        int32_t hit = 0;
        int32_t gift = 0;
        // Starts from the present value, so a file too old to hold the count leaves it unchanged.
        int32_t angry = m_angryCount;
        if (!FileUtils::ReadRaw8(stream, arrived) || !FileUtils::ReadInt(stream, hit) ||
            !FileUtils::ReadInt(stream, gift) ||
            (version >= SaveVersion::kCaveGodAngryCount && !FileUtils::ReadInt(stream, angry)))
            return false;
        // Set only once every field has been read, so a record cut short before this point leaves
        // the radii and the count as they were.
        m_hitRadius = hit;
        m_giftRadius = gift;
        m_angryCount = angry;
    }
    if (!ItemEntity::LoadState(stream))
        return false;
    // The tasks of a visit are not written with these fields, so a god loaded in mid-visit starts
    // over: with the flags down the next "spawn" runs a whole visit.
    m_arrived = false;
    m_ready = false;
    m_shown = false;
    return true;
}
