// The compass spell: its cast, the arrow's wobble and search, the hidden-area test and the record.
#include "Source/Game/combat/MCompas.h"

#include "Source/Game/combat/SpellCasts.h"
#include "Source/Game/combat/SpellRecordVersions.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/AniFade.h"
#include "Source/Game/render/AniSineInRotate.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/world/WorldCell.h"
#include "core/NetNotifyFlag.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "core/RecordIo.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>

// Cast creates the compass and gives it its time, while SetItem prepares the arrow and queues its
// fade-in. Update is the centre: it reads the number of animations on m_arrow to tell whether the
// arrow is free for another wobble or for a search. FindTarget leaves its choice in m_targetCell,
// AngleTo turns that into m_angle, and once m_found is set the angle no longer changes. The record
// holds the flag and the angle but not the target cell.
REGISTER_GAME_OBJECT(MCompas)

namespace
{
const bool kCompasCastRegistered = (SpellCasts::Register(Prop_magic_compas, &MCompas::Cast), true);

constexpr float kDegreesPerRadian = 57.29578f;

// The squares are formed in 64 bits: a difference of 50000 cells gives 2500000000, too much for an
// int32. Comparing squares also saves the root.
int64_t SquaredDistance(const CellPos& a, const CellPos& b)
{
    const int64_t dx = a.x - b.x;
    const int64_t dy = a.y - b.y;
    return dx * dx + dy * dy;
}
} // namespace

MCompas::MCompas() : m_arrow(new Sprite()) { (void)kCompasCastRegistered; }

bool MCompas::Cast(World& world, const CellPos& cell, Item* spell)
{
    const IGameWorld* cells = IGameWorld::Of(&world);
    if (!cells)
        return false;
    if (cells->IsCellHidden(cell))
    {
        ShowRefusalHintAtCell("TooFar", cell, cells->GetCellSize());
        return false;
    }
    // The compass is this machine's own: no peer hears of it.
    PushNetworkSendSwitch();
    const float size = static_cast<float>(cells->GetCellSize());
    if (Sounds* sounds = Sounds::InstanceIfExists())
        sounds->Play(String("spell_compas"),
                     vec2f((static_cast<float>(cell.x) + 0.5f) * size, (static_cast<float>(cell.y) + 0.5f) * size),
                     vec2f(0.0f, 0.0f));
    if (auto* compass = dynamic_cast<MCompas*>(CreateAt(world, spell, cell)))
        compass->SetCountdown(spell ? spell->properties.GetFloat(Prop_time, 0.0f, kDefaultSeconds) : kDefaultSeconds);
    // The refusals return before the push, and each path after it reaches this pop. A new early
    // return in between would leave the switch pushed.
    PopNetworkSendSwitch();
    return true;
}

void MCompas::SetItem(Item* item)
{
    ItemEntity::SetItem(item);
    if (!item)
        return;
    const String image = item->GetParam(HashString("arrow"));
    // The origin is derived from the loaded image, so it is set only on success: an image 60 high
    // gets its origin at y 10.
    if (!image.empty() && m_arrow->SetImage(std::string(image.c_str())))
        m_arrow->SetOrigin(0.0f, static_cast<float>(m_arrow->GetSize().y) / 6.0f);
    const float scale = GetParam(HashString("arrow_scale"), 0.0f);
    m_arrowScale = scale != 0.0f ? scale : 1.0f;
    // The arrow starts fully transparent, otherwise it would show during the delay before the
    // fade.
    m_arrow->SetColor(Color4i(255, 255, 255, 0));
    m_arrow->AddAnimation(new AniFade(0.0f, static_cast<float>(kArrowAlpha), kFadeSeconds), kFadeDelay);
}

// The arc cosine gives the angle from straight down and the sign gives the side. From (0,0) to
// (3,4) the distance is 5, acos(0.8) is about 36.87 degrees, and the result is -36.
int32_t MCompas::AngleTo(const CellPos& from, const CellPos& to)
{
    const float dx = static_cast<float>(to.x - from.x);
    const float dy = static_cast<float>(to.y - from.y);
    const float d = std::sqrt(dx * dx + dy * dy);
    // The same cell has no direction; returning here also avoids a division by zero.
    if (d <= 0.0f)
        return 0;
    const float sign = dx < 0.0f ? 1.0f : -1.0f;
    // Rounding could push the quotient just past 1, where acos gives no number, hence the clamp.
    return static_cast<int32_t>(std::acos(std::clamp(dy / d, -1.0f, 1.0f)) * kDegreesPerRadian * sign);
}

bool MCompas::IsHiddenArea(const IGameWorld& world, const CellPos& cell)
{
    const int32_t width = world.GetWidth();
    const int32_t height = world.GetHeight();
    const auto inside = [&](const CellPos& c) { return c.x >= 0 && c.y >= 0 && c.x < width && c.y < height; };
    if (!inside(cell) || !world.TestCellFlags(cell.x, cell.y, CellFlags::kAreaCell))
        return false;
    // One mark per world cell, so the flood ends and counts no cell twice.
    std::vector<uint8_t> seen(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    const auto index = [width](const CellPos& c) { return static_cast<size_t>(c.x + c.y * width); };
    std::deque<CellPos> queue{cell};
    seen[index(cell)] = 1;
    int32_t counted = 0;
    int32_t hidden = 0;
    while (!queue.empty())
    {
        const CellPos c = queue.front();
        queue.pop_front();
        ++counted;
        if (world.IsCellHidden(c))
            ++hidden;
        for (int32_t dy = -1; dy <= 1; ++dy)
            for (int32_t dx = -1; dx <= 1; ++dx)
            {
                const CellPos n{c.x + dx, c.y + dy};
                // The bounds test must precede the look into seen, since the index of an outside
                // cell may lie beyond the vector or hit another row.
                if ((dx == 0 && dy == 0) || !inside(n) || seen[index(n)])
                    continue;
                // Marked when first met, not when taken from the queue, so a cell with several
                // queued neighbours is queued once.
                seen[index(n)] = 1;
                if (world.TestCellFlags(n.x, n.y, CellFlags::kAreaCell))
                    queue.push_back(n);
            }
    }
    // The share must be exceeded: 9 hidden cells of 10 pass, 8 of 10 do not.
    return counted > 0 && static_cast<float>(hidden) / static_cast<float>(counted) > kHiddenShare;
}

std::vector<CellPos>& MCompas::PortalRoomCells()
{
    // One list serves the whole program, and FindTarget sorts and shortens it in place.
    static std::vector<CellPos> s_cells;
    return s_cells;
}

bool MCompas::FindTarget(const IGameWorld& world)
{
    const CellPos here{GetCellPos().x, GetCellPos().y};
    int64_t best = std::numeric_limits<int64_t>::max();
    bool found = false;
    // Tagged objects go first: one on a hidden cell wins over any portal room, however near the
    // room is.
    if (GameObjectManager* objects = GameObjectManager::Instance())
        for (const GameObject* object : objects->FindGameObjectsWithTag(HashString(kTargetTag)))
        {
            const vec2i at = object->GetTransform()->GetCell();
            const CellPos cell{at.x, at.y};
            if (!world.IsCellHidden(cell))
                continue;
            const int64_t d = SquaredDistance(cell, here);
            // The strict comparison keeps the first of several equally near objects.
            if (d < best)
            {
                best = d;
                m_targetCell = cell;
                found = true;
            }
        }
    if (found)
        return true;
    std::vector<CellPos>& rooms = PortalRoomCells();
    // Nearest first, so the first room that passes below is the nearest one. Rooms behind it are
    // not tested and stay in the list.
    std::stable_sort(rooms.begin(), rooms.end(), [&here](const CellPos& a, const CellPos& b) {
        return SquaredDistance(a, here) < SquaredDistance(b, here);
    });
    while (!rooms.empty())
    {
        if (IsHiddenArea(world, rooms.front()))
        {
            m_targetCell = rooms.front();
            return true;
        }
        rooms.erase(rooms.begin());
    }
    return false;
}

void MCompas::Update(float dt)
{
    MTimeredSpell::Update(dt);
    m_arrow->UpdateAnimations(dt);
    if (IsDone())
        MarkRemoved();
    if (m_found)
        return;
    m_elapsed += dt;
    const IGameWorld* world = IGameWorld::Of(GetWorld());
    // The search stands last because it is the costly test and alters the room list. When it
    // fails, the wobble branch starts another turn, so the search is repeated only after that turn
    // has ended.
    if (m_elapsed > kSearchAfter && m_arrow->Count() == 0 && world && FindTarget(*world))
    {
        m_found = 1;
        m_arrow->StopAll();
        m_angle = AngleTo(CellPos{GetCellPos().x, GetCellPos().y}, m_targetCell);
    }
    else
    {
        // The wobble: while only the fade-in runs, or when the arrow rests, a new random turn.
        const bool fading = m_arrow->Count() == 1 && m_arrow->GetColor()->a < kArrowAlpha;
        // With the fade and a turn both running the count is 2, and with a turn alone after the
        // fade the alpha has reached 150; in both cases the current turn is left to finish.
        if (!fading && m_arrow->Count() != 0)
            return;
        // Maps a draw of 0 to -1 and a draw of 1 to 1.
        const int32_t sign = 2 * Random::Int(2) - 1;
        const int32_t turn = Random::Int(360);
        // The remainder keeps the sign, so the angle stays between -359 and 359: 300 + 200 gives
        // 140, -300 - 200 gives -140.
        m_angle = (m_angle + sign * turn) % 360;
    }
    m_arrow->AddAnimation(new AniSineInRotate(static_cast<float>(m_angle), kTurnSeconds));
}

void MCompas::SaveState(IByteStream& stream)
{
    RecordIo io = RecordIo::Writer(stream);
    // These two fields come before the base record, and LoadState must read them in the same
    // order.
    io.Byte(m_found).Int(m_angle);
    MTimeredSpell::SaveState(stream);
}

bool MCompas::LoadState(IByteStream& stream)
{
    // Older files hold only the timed spell's record.
    RecordIo io = RecordIo::Reader(stream);
    io.Byte(m_found, SaveVersion::kCompassArrow).Int(m_angle, SaveVersion::kCompassArrow);
    if (!io.Ok())
        return false;
    m_found = m_found != 0 ? 1 : 0;
    // Update returns early for a found compass, so the turn to the stored angle has to be started
    // here.
    if (m_found)
        m_arrow->AddAnimation(new AniSineInRotate(static_cast<float>(m_angle), kTurnSeconds));
    return MTimeredSpell::LoadState(stream);
}

void MCompas::DrawImage(float dx, float dy, int32_t index)
{
    ItemEntity::DrawImage(dx, dy, index);
    const Item* item = GetItem();
    // Without an item only the arrow's own scale counts; an effect scale of 2 with an arrow scale
    // of 0.5 gives 1.
    const float scale = (item ? item->effectScale : 1.0f) * m_arrowScale;
    // The position is set afresh from the transform at each draw, so the offset cannot build up.
    m_arrow->SetPosition(GetTransform()->GetPosition() + vec2f(dx, dy));
    m_arrow->SetZoomedScale(scale, true);
    m_arrow->Draw(true);
}
