// Crystals, mushrooms and pumpkins that appear in the ground.
#include "Source/Game/environment/NaturalResourceSpawner.h"

#include "Source/Game/environment/IVegetationHost.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/world/BlockType.h"
#include "Tarnex/portable/Portable.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

namespace
{
float s_spawnTimer = 30.0f;
CellPos s_lastPoint;
// Resources on their way to their cells. The world keeps no motions of blocks yet, so the
// spawner puts each block into its cell itself once its time is up.
std::vector<NaturalResourceSpawner::Growing> s_growing;
std::vector<CellPos> s_existing;
std::vector<CellPos> s_ring;
std::vector<NaturalResourceSpawner::Span> s_spans;
// The spans of the ring being made; swapped with the caller's, so that both lists keep their room.
std::vector<NaturalResourceSpawner::Span> s_nextSpans;

// Resources keep below the horizon by this many rows and above it by this many more.
constexpr int32_t kTopRowsBelowHorizon = 15;
constexpr int32_t kDeepestRowsBelowHorizon = 30;
// Pumpkins: the chance of the mode (one draw of 0..19 hitting this), and the rows around the
// horizon they keep to.
constexpr int32_t kPumpkinDraw = 10;
constexpr int32_t kPumpkinDraws = 20;
constexpr int32_t kPumpkinRows = 10;
constexpr uint16_t kSpawnerPendingJobFlag = 0x4;
// A resource's light radius when its type names none.
constexpr float kDefaultResourceLight = 4.0f;
// The resource cells the kept list has room for from the start, and the row of the centre whose
// rings are made in full when the lists are sized.
constexpr size_t kReservedResourceCells = 256;
constexpr size_t kReservedGrowing = 16;
constexpr int32_t kFarBelowHorizon = 1 << 20;

int32_t SpawnerRound(double v) { return static_cast<int32_t>(std::floor(v + 0.5)); }

Color3i ResourceLightColour(const BlockType& type)
{
    const PropertyValue& value = type.properties.FindValue(Prop_color);
    if (value.kind != PropertyValue::KindColor)
        return Color3i(255, 255, 255);
    const float scale = value.value.type == SimpleVariant::Color1 ? 255.0f : 1.0f;
    return Color3i(static_cast<int32_t>(value.value.FloatAt(0) * scale),
                   static_cast<int32_t>(value.value.FloatAt(1) * scale),
                   static_cast<int32_t>(value.value.FloatAt(2) * scale));
}

void UpdateGrowing(float dt)
{
    IVegetationHost* host = IVegetationHost::Get();
    for (size_t i = 0; i < s_growing.size();)
    {
        s_growing[i].timeLeft -= dt;
        if (s_growing[i].timeLeft > 0.0f)
        {
            ++i;
            continue;
        }
        if (host && CurrentWorld && s_growing[i].blockIndex >= 0)
            host->SetFrontBlock(*CurrentWorld, s_growing[i].cell, s_growing[i].blockIndex, false);
        s_growing.erase(s_growing.begin() + static_cast<std::ptrdiff_t>(i));
    }
}
} // namespace

float NaturalResourceSpawner::GetTimer() { return s_spawnTimer; }
void NaturalResourceSpawner::SetTimer(float seconds) { s_spawnTimer = seconds; }
const CellPos& NaturalResourceSpawner::GetLastPoint() { return s_lastPoint; }
const std::vector<NaturalResourceSpawner::Growing>& NaturalResourceSpawner::GetGrowing() { return s_growing; }

void NaturalResourceSpawner::Reset()
{
    const IVegetationHost* host = IVegetationHost::Get();
    const IVegetationHost::ResourceSettings settings =
        host ? host->GetResourceSettings() : IVegetationHost::ResourceSettings{};
    s_spawnTimer = static_cast<float>(host ? settings.timer : 30);
    s_growing.clear();
    // The kept lists take the room of the largest rings now, as the world starts, rather than
    // grow in the frame of the first attempt: each ring in full (its centre far below the horizon).
    s_existing.reserve(kReservedResourceCells);
    s_growing.reserve(kReservedGrowing);
    s_spans.clear();
    for (int32_t r = 1; r <= settings.iterMax; ++r)
        RingCells(CellPos{0, kFarBelowHorizon}, r, 0, s_ring, s_spans);
    s_ring.clear();
    s_spans.clear();
    s_nextSpans.clear();
}

void NaturalResourceSpawner::RingCells(const CellPos& centre, int32_t r, int32_t horizon, std::vector<CellPos>& out,
                                       std::vector<Span>& spans)
{
    out.clear();
    if (r == 1)
    {
        out.push_back(centre);
        return;
    }
    std::vector<Span>& next = s_nextSpans;
    next.clear();
    int32_t previous = -1;
    const auto emit = [&](int32_t v, int32_t o) {
        out.push_back(CellPos{v, centre.y + o});
        if (o >= 1 && centre.y - o > horizon)
            out.push_back(CellPos{v, centre.y - o});
    };
    for (int32_t f = 0; f <= 88; f += 2)
    {
        const double radians = static_cast<double>(f) * std::numbers::pi / 180.0;
        const int32_t half = SpawnerRound(r * std::cos(radians));
        const int32_t o = SpawnerRound(r * std::sin(radians));
        if (o == previous)
            continue;
        previous = o;
        next.emplace_back(half, o);
        int32_t inner = 0;
        for (const Span& span : spans)
            if (span.second == o && span.first > 0)
            {
                inner = span.first;
                break;
            }
        if (inner > 0)
        {
            for (int32_t v = centre.x - half; v <= centre.x - inner - 1; ++v)
                emit(v, o);
            for (int32_t v = centre.x + inner + 1; v <= centre.x + half; ++v)
                emit(v, o);
        }
        else
            for (int32_t v = centre.x - half; v <= centre.x + half; ++v)
                emit(v, o);
    }
    spans.swap(next);
}

void NaturalResourceSpawner::Update(float dt)
{
    UpdateGrowing(dt);
    if (NetworkHelper::IsRemoteClient())
        return;
    s_spawnTimer -= dt;
    if (s_spawnTimer > 0.0f)
        return;
    World* world = CurrentWorld;
    const IGameWorld* game = IGameWorld::Of(world);
    IVegetationHost* host = IVegetationHost::Get();
    if (!game || !host || game->GetWidth() <= 0)
        return;
    const int32_t horizon = game->GetHorizonRow();
    CellPos centre;
    centre.y = Random::Range(horizon + kTopRowsBelowHorizon, game->GetHeight() - 1);
    centre.x = Random::Int(game->GetWidth());
    // A centre in a room: another one next frame.
    if (host->IsInRoom(*world, centre))
        return;
    const IVegetationHost::ResourceSettings settings = host->GetResourceSettings();
    s_spawnTimer = static_cast<float>(settings.timer);
    s_lastPoint = centre;
    const int64_t distanceSq = static_cast<int64_t>(settings.distance) * settings.distance;
    bool pumpkins = Random::Int(kPumpkinDraws) == kPumpkinDraw;
    if (pumpkins)
    {
        const int32_t pumpkin = host->FindBlockTypeIndex(*world, "pumpkin");
        if (const BlockType* type = game->GetBlockType(pumpkin))
        {
            if (host->GetPumpkinCount() >= static_cast<int32_t>(type->properties.GetFloat(Prop_count, 0.0f, 0.0f)))
                pumpkins = false;
            else
            {
                centre.y = horizon - kPumpkinRows + Random::Int(kPumpkinDraws);
                centre.x = Random::Int(game->GetWidth());
            }
        }
    }
    s_existing.clear();
    if (!pumpkins)
        host->CollectResourceCells(s_existing);
    s_spans.clear();
    for (int32_t r = 1; r <= settings.iterMax; ++r)
    {
        RingCells(centre, r, horizon, s_ring, s_spans);
        for (const CellPos& c : s_ring)
        {
            if (!game->IsInside(c.x, c.y) || game->GetFrontBlock(c.x, c.y) || Water::HasWater(*world, c, 1) ||
                host->HasItemEntityAt(*world, c) || game->TestCellFlags(c.x, c.y + 1, kSpawnerPendingJobFlag) ||
                host->IsInRoom(*world, c))
                continue;
            const BlockType* ground = game->GetFrontBlock(c.x, c.y + 1);
            if (pumpkins)
            {
                if (std::abs(c.y - horizon) > kPumpkinRows || !ground)
                    continue;
                if (ground->HasAnyPropertyOrBase({Prop_dirt, Prop_snow, Prop_sand}) &&
                    !game->IsCellBlocked(c.x, c.y - 1, false, false, c))
                {
                    host->SpawnPumpkin(*world, c);
                    return;
                }
            }
            if (!ground || !ground->HasPropertyOrBase(Prop_dirt) || c.y >= horizon + kDeepestRowsBelowHorizon)
                continue;
            int32_t near = 0;
            for (const CellPos& other : s_existing)
            {
                const int64_t dx = static_cast<int64_t>(other.x) - c.x;
                const int64_t dy = static_cast<int64_t>(other.y) - c.y;
                if (dx * dx + dy * dy <= distanceSq)
                    ++near;
            }
            if (near >= 2)
                continue;
            const char* name = kResourceNames[static_cast<size_t>(EngRand() % kResourceNames.size())];
            const int32_t kind = host->FindBlockTypeIndex(*world, name);
            // A resource the level has no block type for grows nothing; the attempt ends.
            if (kind < 0)
                return;
            s_growing.push_back(Growing{c, kind, kGrowSeconds});
            host->SetFrontBlock(*world, c, kind, true);
            host->SetFrontBlock(*world, c, -1, false);
            host->OnBlockPlaced(*world, c, kind);
            if (const BlockType* type = game->GetBlockType(kind))
                host->AddCellLight(
                    *world, c, static_cast<int32_t>(type->properties.GetFloat(Prop_light, 0.0f, kDefaultResourceLight)),
                    ResourceLightColour(*type), 1.0f);
            return;
        }
    }
}
