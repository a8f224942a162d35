// The per-frame update of block water: bubbles and water plants in deep water, the smoothing records
// of changed cells, the sliding waterfalls, absorption, the flow step every 0.18 s and the sources;
// the splash, waterfall and steam effects; and the water messages between a host and its clients.
#include "Source/Game/environment/Water.h"
#include "Source/Game/environment/Weather.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/BehaviourSetDesc.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/world/WorldCell.h"
#include "core/BaseString.h"
#include "core/CoreServices.h"
#include "core/Random.h"

#include <string>

namespace
{
// Advances block water by one frame through UpdateFrame, which first runs bubbles, transitions and
// waterfalls and then, except on a client, moves the water itself. Cell changes and effect
// requests gather in m_cellSyncs and m_effectRequests, and SendToClients turns them into
// fixed-size messages at the end of the frame. On the receiving side ApplyNetworkCell and
// ApplyNetworkEffect check such a message, then write the cell or replay the effect. Splashes and
// waterfalls keep records of their running effects, so that a repeat extends the running effect
// instead of stacking a second one.
constexpr int32_t kEffectLayer = 97;
constexpr int32_t kBubbleAttempts = 50;
constexpr int32_t kPlantLayerMask = 64;
constexpr const char* kPlantBehaviours = "data/components/WaterPlant.xml";

void WriteWord(uint8_t* out, int32_t value)
{
    // Shifting an unsigned copy fixes the order as lowest byte first on every machine: 258 becomes
    // 2, 1, 0, 0. Negative values keep their bit pattern.
    const uint32_t v = static_cast<uint32_t>(value);
    for (size_t i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(v >> (8 * i));
}

int32_t ReadWord(const uint8_t* in)
{
    // Reverses WriteWord byte for byte, so both must change together. Each byte is widened before
    // its shift, which keeps the top byte from shifting into a sign bit.
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i)
        v |= static_cast<uint32_t>(in[i]) << (8 * i);
    return static_cast<int32_t>(v);
}

void DropMessage(const std::string& why)
{
    CoreServices::Log(CoreServices::kWarning, "Water: dropped a message from the host: " + why);
}
} // namespace

bool Water::IsCloseZoom() const
{
    const Scale* scale = Scale::InstanceIfExists();
    return scale && scale->IsCloseZoom();
}

bool Water::IsVisibleCell(int32_t x, int32_t row) const
{
    // Without a frustum no cell counts as visible, so UpdateBubbles plays nothing.
    const Frustum* frustum = Frustum::InstanceIfExists();
    return frustum && frustum->IsCellVisible(vec2i(x, row));
}

void Water::UpdateFrame(float dt)
{
    EnsureTables();
    // The steps below read the grid directly, so nothing runs while there are no cells even after
    // EnsureTables.
    if (!m_cells)
        return;
    UpdateBubbles(dt);
    UpdateTransitions(dt);
    UpdateWaterfalls(dt);
    if (IsClient())
    {
        // A client moves no water: the host's messages change its cells.
        SplashCleanUp();
        return;
    }
    // IsRaining looks at the weather's level and not at its showers, so absorption already pauses
    // during the delay before a summoned rain.
    if (!Weather::IsRaining())
        AbsorbStep(dt);
    // Active cells are turned into grouped work only when no records are left, so existing groups
    // are not built a second time.
    if (m_records.empty())
    {
        for (const vec2i& a : m_active)
            AddWork(a);
        GroupAllWork();
    }
    m_tickTimer -= dt;
    if (m_tickTimer <= 0.0f)
    {
        // The timer restarts at a full step instead of carrying the remainder over, so a long
        // frame still runs one flow step and does not catch up.
        m_tickTimer = kStepSeconds;
        // Taken before FlowStep, so it describes the water as the step found it. A step that began
        // with no active or queued water leaves the sources until the next frame, but still sends
        // what has gathered.
        const bool idle = m_active.empty() && m_queued.empty();
        FlowStep();
        if (idle)
        {
            SendToClients();
            return;
        }
    }
    UpdateSources();
    SendToClients();
}

void Water::UpdateBubbles(float dt)
{
    m_bubbleTimer -= dt;
    // The timer is set again only after a bubble spot is found. If 50 attempts hit no visible cell
    // it stays negative, and the search repeats on the next frame.
    if (m_bubbleTimer >= 0.0f)
        return;
    int32_t attempts = 0;
    while (attempts < kBubbleAttempts && !m_bottomCells.empty())
    {
        const size_t pick = static_cast<size_t>(Random::Int(static_cast<int>(m_bottomCells.size())));
        const CellPos cell = m_bottomCells[pick];
        if (GetWaterLevel(*m_world, cell) <= 4)
        {
            // Shallow water makes no bubbles: the cell leaves the list without using an attempt.
            m_cellBits[static_cast<size_t>(cell.y) * static_cast<size_t>(m_width) + static_cast<size_t>(cell.x)] &=
                static_cast<uint8_t>(~1u);
            // Swapping with the last entry removes the cell without shifting the list; order does
            // not matter because picks are random. Each removal shortens the list, so the loop
            // ends even when every cell is shallow.
            m_bottomCells[pick] = m_bottomCells.back();
            m_bottomCells.pop_back();
            continue;
        }
        ++attempts;
        if (!IsVisibleCell(cell.x, cell.y))
            continue;
        if (Effecter* effecter = Effecter::InstanceIfExists())
        {
            // A random x within the cell, on its lower edge: column 3 with cell size 20 gives x
            // from 60 to 79.
            const vec2f at(static_cast<float>(cell.x * m_cellSize + Random::Int(m_cellSize)),
                           static_cast<float>((cell.y + 1) * m_cellSize));
            effecter->Play("bubbles", &at, false, false, 2.0f * Random::Float() + 1.0f, kEffectLayer, 0.0f, false,
                           false, 0.0f, 20.0f);
        }
        m_bubbleTimer = 5.0f + 5.0f * Random::Float();
        MaybeGrowPlant(cell.x, cell.y);
        break;
    }
}

void Water::MaybeGrowPlant(int32_t x, int32_t row)
{
    const WorldCell* c = CellAt(x, row);
    // A front index of 0 or more means that a block fills the cell, which leaves no room for a
    // plant.
    if (!c || c->front >= 0 || !m_world)
        return;
    // The plant needs something solid directly beneath it.
    if (!IsCellBlockedAt(x, row + 1, x, row, false))
        return;
    if (QuadTrees::QuadTree* tree = GameObjectManager::GetQuadTree())
    {
        QuadTrees::QuadTree::PointList found;
        // The mask has all bits set, so an object on any layer in this cell prevents a new plant.
        // This also stops plants from piling up when the same cell is picked again.
        tree->QueryCell(vec2i(x, row), found, ~0u);
        if (!found.empty())
            return;
    }
    auto* plant = new GameObject(true, false);
    plant->GetTransform()->SetCell(x, row);
    plant->SetLayerMask(kPlantLayerMask);
    BehaviourSetDesc behaviours;
    behaviours.ReadList(String(kPlantBehaviours));
    behaviours.InstantiateOn(plant, false);
}

void Water::UpdateTransitions(float dt)
{
    for (size_t i = 0; i < m_transitions.size();)
    {
        Transition& t = m_transitions[i];
        t.time -= dt;
        // A record whose two levels are equal has nothing to smooth and goes at once, whatever
        // time it has left.
        if (t.time > 0.0f && t.before != t.after)
        {
            ++i;
            continue;
        }
        // A drained cell keeps only its changed mark, unless the deadline holds its water.
        if (t.after == 0 && (m_height - t.row - 1) * 5 > m_deadline)
            StoreByte(t.x, t.row, kChangedMark);
        // The index stays where it is, since another record may now occupy this position.
        RemoveTransitionAt(i);
    }
}

void Water::UpdateWaterfalls(float dt)
{
    Effecter* effecter = Effecter::InstanceIfExists();
    for (size_t i = 0; i < m_waterfalls.size();)
    {
        Waterfall& w = m_waterfalls[i];
        w.time -= dt;
        // With no effecter every record is dropped, as nothing could move or finish its effect.
        if (!effecter || effecter->IsFinished(w.effect))
        {
            m_waterfalls[i] = m_waterfalls.back();
            m_waterfalls.pop_back();
            continue;
        }
        // A stopping effect keeps its record until it finishes, but stays where it is.
        if (!effecter->IsStopping(w.effect))
        {
            if (w.time <= 0.0f)
            {
                // Each step lowers the waterfall by one fifth of a cell. The position below adds
                // the elapsed share of that fifth, so the slide looks continuous: with cell size
                // 20 it moves 4 units down during a step, then u drops by one and the share starts
                // again at zero.
                w.time = kStepSeconds;
                --w.u;
            }
            const float size = static_cast<float>(m_cellSize);
            const float fifth = static_cast<float>(m_cellSize / 5);
            const vec2f at(static_cast<float>(w.x) * size + size / 2.0f,
                           static_cast<float>(m_height) * size - static_cast<float>(w.u + 1) * fifth +
                               ((kStepSeconds - w.time) / kStepSeconds * size / 5.0f - 10.0f));
            effecter->SetPosition(w.effect, at);
        }
        ++i;
    }
}

void Water::UpdateSources()
{
    for (size_t i = 0; i < m_sources.size();)
    {
        Source& s = m_sources[i];
        // A used-up source is erased in place, so the remaining sources keep their order.
        if (s.count < 1)
        {
            m_sources.erase(m_sources.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        const CellPos cell{s.x, s.row};
        const int32_t level = GetWaterLevel(*m_world, cell);
        // A cell holds five fifths. A source in a full cell waits without losing count: with count
        // 3 at level 4 it adds one fifth, keeps 2, and continues once the level falls. At most one
        // fifth is added per frame.
        if (level < 5)
        {
            SetCellWater(cell, level + 1, true);
            --s.count;
            ActivateCell(cell);
            const size_t index = static_cast<size_t>(s.row) * static_cast<size_t>(m_width) + static_cast<size_t>(s.x);
            // The index table gives the position of the cell's transition record, negative when
            // there is none. Removing the record leaves the source's rise without smoothing.
            if (const int32_t at = m_transitionIndex[index]; at >= 0)
                RemoveTransitionAt(static_cast<size_t>(at));
        }
        ++i;
    }
}

void Water::SplashCleanUp()
{
    Effecter* effecter = Effecter::InstanceIfExists();
    Sounds* sounds = Sounds::InstanceIfExists();
    for (size_t i = 0; i < m_splashes.size();)
    {
        // Without an effecter no splash can be called running, so all records go and their sounds
        // fade out.
        if (effecter && !effecter->IsFinished(m_splashes[i].effect))
        {
            ++i;
            continue;
        }
        if (sounds && m_splashes[i].sound)
            sounds->FadeOutInstance(m_splashes[i].sound.Get(), 1.0f);
        m_splashes[i] = std::move(m_splashes.back());
        m_splashes.pop_back();
    }
}

void Water::PlaySplash(int32_t x, int32_t u, bool fromNetwork)
{
    // Recorded before the zoom check, so clients receive the splash even when the host's own view
    // is too far out to show it.
    RecordEffect(vec2i(x, u), kEffectSplash);
    if (!IsCloseZoom())
        return;
    Effecter* effecter = Effecter::InstanceIfExists();
    if (!effecter || !InGrid(x, u))
        return;
    const int32_t row = RowOf(u);
    for (size_t i = 0; i < m_splashes.size(); ++i)
    {
        Splash& splash = m_splashes[i];
        if (splash.x != x || splash.row != row)
            continue;
        if (!effecter->IsFinished(splash.effect))
        {
            // A splash still running in this cell is extended, so rapid repeats do not stack
            // effects and sounds.
            effecter->Rewind(splash.effect, 1.0f);
            return;
        }
        if (Sounds* sounds = Sounds::InstanceIfExists(); sounds && splash.sound)
            sounds->FadeOutInstance(splash.sound.Get(), 0.5f);
        m_splashes[i] = std::move(m_splashes.back());
        m_splashes.pop_back();
        break;
    }
    // Water can only pour down from an open cell, so a blocked cell below ends the splash here.
    if (IsCellBlockedAt(x, row + 1, x, row, true))
        return;
    for (const int32_t side : {x - 1, x + 1})
    {
        // The side counts only where the ground beneath it is solid: that is the ledge the water
        // runs over.
        if (!IsCellBlockedAt(side, row + 1, x, row, true))
            continue;
        // A splash from the network skips this test, so it does not depend on the neighbour's
        // water having arrived first.
        if (!fromNetwork && GetWaterLevel(*m_world, CellPos{side, row}) <= 0)
            continue;
        // The effect sits on the edge shared with the ledge: for x 5 and cell size 20 that is 100
        // on the left or 120 on the right, at the bottom of the cell.
        const vec2f at(static_cast<float>((side < x ? x : x + 1) * m_cellSize),
                       static_cast<float>((row + 1) * m_cellSize));
        const int32_t effect =
            effecter->Play("water", &at, false, false, 1.5f, kEffectLayer, 0.2f, false, false, 0.0f, 3.0f);
        // An effect the catalogue lacks keeps no record (and makes no sound that nothing would end).
        if (effect < 0)
            continue;
        Ref<SoundInstance> sound;
        if (Sounds* sounds = Sounds::InstanceIfExists())
            sound = sounds->Play(String("water_fall"), at, vec2f(0.0f, 0.0f));
        m_splashes.push_back(Splash{effect, x, row, sound});
    }
}

void Water::PlayWaterfall(const vec2i& unit)
{
    RecordEffect(unit, kEffectWaterfall);
    if (!IsCloseZoom())
        return;
    Effecter* effecter = Effecter::InstanceIfExists();
    if (!effecter)
        return;
    for (size_t i = 0; i < m_waterfalls.size(); ++i)
    {
        Waterfall& w = m_waterfalls[i];
        if (w.x != unit.x || w.u != unit.y)
            continue;
        if (!effecter->IsFinished(w.effect))
        {
            // Rewinds by the same 0.216 that Play receives below, so repeated calls keep one
            // effect going per unit.
            effecter->Rewind(w.effect, 0.216f);
            return;
        }
        m_waterfalls[i] = m_waterfalls.back();
        m_waterfalls.pop_back();
        break;
    }
    const vec2f at(static_cast<float>(unit.x * m_cellSize),
                   static_cast<float>(m_height * m_cellSize - (unit.y + 1) * (m_cellSize / 5)));
    const int32_t effect =
        effecter->Play("water_fall", &at, false, false, 0.216f, kEffectLayer, 0.0f, false, false, 0.0f, 2.18f);
    // A negative handle means that no effect started, and a record for it would have nothing to
    // follow.
    if (effect >= 0)
        m_waterfalls.push_back(Waterfall{effect, unit.x, unit.y, kStepSeconds});
}

void Water::PlaySteam(int32_t x, int32_t row)
{
    // Steam is not passed to RecordEffect, so a host sends nothing about it.
    if (!IsCloseZoom())
        return;
    if (Effecter* effecter = Effecter::InstanceIfExists())
    {
        const vec2f at(static_cast<float>(x * m_cellSize + m_cellSize / 2),
                       static_cast<float>(row * m_cellSize + m_cellSize / 2));
        effecter->Play("steam", &at, false, false, 2.0f, kEffectLayer, 0.0f, false, false, 0.0f, 0.0f);
    }
}

void Water::RecordEffect(const vec2i& unit, uint8_t kind)
{
    // Only the older layer's server exists here: the request waits for the frame's send.
    if (IsHost())
        m_effectRequests.push_back(EffectRequest{unit.x, unit.y, kind});
}

void Water::WriteCellMessage(const CellSync& sync, uint8_t* out)
{
    out[0] = kCellMessage;
    WriteWord(out + 1, sync.index);
    out[5] = sync.water;
    // The padding is written out because the caller's buffer is not initialised. The buffer must
    // hold kCellMessageSize bytes.
    out[6] = out[7] = out[8] = 0;
}

void Water::WriteEffectMessage(const EffectRequest& request, uint8_t* out)
{
    out[0] = kEffectMessage;
    WriteWord(out + 1, request.x);
    WriteWord(out + 5, request.u);
    out[9] = request.kind;
    out[10] = out[11] = out[12] = 0;
}

void Water::SendToClients()
{
    if (m_cellSyncs.empty() && m_effectRequests.empty())
        return;
    uint8_t cell[kCellMessageSize];
    for (const CellSync& sync : m_cellSyncs)
    {
        WriteCellMessage(sync, cell);
        NetworkHelper::SendMessage(cell, sizeof cell, true);
    }
    uint8_t effect[kEffectMessageSize];
    for (const EffectRequest& request : m_effectRequests)
    {
        WriteEffectMessage(request, effect);
        NetworkHelper::SendMessage(effect, sizeof effect, false);
    }
    // Both lists are emptied after sending; otherwise the same changes would go out again on the
    // next frame.
    ClearCellSyncs();
    ClearEffectRequests();
}

bool Water::ApplyNetworkCell(const uint8_t* data, size_t size)
{
    // A peer's message is outside data: its length, id and cell are checked before use.
    if (!data || size != kCellMessageSize || data[0] != kCellMessage)
    {
        DropMessage("a cell message of " + std::to_string(size) + " bytes");
        return false;
    }
    EnsureTables();
    const int32_t index = ReadWord(data + 1);
    if (index < 0 || index >= m_width * m_height || !m_cells)
    {
        DropMessage("a cell outside the grid (" + std::to_string(index) + ")");
        return false;
    }
    // Cells are stored row by row: index 250 in a grid 100 wide is column 50, row 2.
    const int32_t x = index % m_width;
    const int32_t row = index / m_width;
    WorldCell& c = m_cells[index];
    // The transition needs the old level, so it is recorded before the byte is overwritten. Only
    // the level bits are compared, while the whole byte is stored.
    RecordTransition(x, row, static_cast<uint8_t>(c.water & kFifthsMask), static_cast<uint8_t>(data[5] & kFifthsMask));
    c.water = data[5];
    ++m_writes;
    return true;
}

bool Water::ApplyNetworkEffect(const uint8_t* data, size_t size)
{
    if (!data || size != kEffectMessageSize || data[0] != kEffectMessage)
    {
        DropMessage("an effect message of " + std::to_string(size) + " bytes");
        return false;
    }
    EnsureTables();
    const int32_t x = ReadWord(data + 1);
    const int32_t u = ReadWord(data + 5);
    const uint8_t kind = data[9];
    if (kind != kEffectSplash && kind != kEffectWaterfall)
    {
        DropMessage("an effect of kind " + std::to_string(kind));
        return false;
    }
    // u counts fifths of a cell and comes from the peer, so it is checked before RowOf and the
    // cell lookups use it.
    if (!InGrid(x, u))
    {
        DropMessage("an effect outside the grid");
        return false;
    }
    if (kind == kEffectWaterfall)
        PlayWaterfall(vec2i(x, u));
    else
        PlaySplash(x, u, true);
    // True means the message was valid; at a far zoom nothing may have been played. RecordEffect
    // queues only on a host, so replaying an effect on a client sends nothing back.
    return true;
}
