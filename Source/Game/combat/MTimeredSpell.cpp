// The countdown, the record and the refusal hint shared by the spells that stay in the world.
#include "Source/Game/combat/MTimeredSpell.h"

#include "Source/Game/hud/Helper.h"
#include "Source/Game/items/DynamicEntity.h"
#include "Source/Game/world/World.h"
#include "core/RecordIo.h"
#include "core/Utf8.h"
#include "framework/engLocal.h"
#include "framework/engParticleEmitterRef.h"

// Keeps a countdown and a done flag for an entity that stays in the world, and leaves the
// consequence to the derived class: Update sets the flag, but nothing here removes the entity.
// Both fields pass through MoveFields when saving and loading, ahead of the placed entity's
// record. The static helpers forward to the world, and the hint functions all end in
// ShowRefusalText.
MTimeredSpell::MTimeredSpell() { SetDrawLayer(kSpellDrawLayer); }

void MTimeredSpell::Update(float dt)
{
    // A countdown of exactly 0 still enters here, so the flag is set again on each update;
    // SetDone(false) alone does not last while the countdown stays at 0. With 0.3 s left and steps
    // of 0.25 s, the second step reaches -0.2 and is clamped to 0.
    if (m_countdown > kNoCountdown)
    {
        m_countdown -= dt;
        if (m_countdown <= 0.0f)
        {
            m_countdown = 0.0f;
            m_done = 1;
        }
    }
    ItemEntity::Update(dt);
}

// One function serves both directions, so writing and reading cannot drift apart. The order of the
// calls is the record's layout.
void MTimeredSpell::MoveFields(RecordIo& io) { io.Float(m_countdown).Byte(m_done); }

void MTimeredSpell::SaveState(IByteStream& stream)
{
    RecordIo io = RecordIo::Writer(stream);
    MoveFields(io);
    ItemEntity::SaveState(stream);
}

bool MTimeredSpell::LoadState(IByteStream& stream)
{
    RecordIo io = RecordIo::Reader(stream);
    MoveFields(io);
    if (!io.Ok())
        return false;
    // Any non-zero byte reads as done.
    m_done = m_done != 0 ? 1 : 0;
    return ItemEntity::LoadState(stream);
}

ItemEntity* MTimeredSpell::CreateAt(World& world, Item* spell, const CellPos& cell)
{
    return world.CreateItemEntity(spell, cell, nullptr, -1);
}

std::vector<Ref<DynamicEntity>> MTimeredSpell::DroppedEntitiesOf(const World& world)
{
    return world.GetDroppedEntities();
}

Trees* MTimeredSpell::TreesOf(const World& world) { return world.GetTrees(); }

void MTimeredSpell::PlaceBlockAt(World& world, const CellPos& cell, int32_t blockIndex, bool chooseVariant)
{
    world.PlaceBlock(cell.x, cell.y, blockIndex, chooseVariant);
}

int32_t MTimeredSpell::CellVariantOf(const World& world, const CellPos& cell)
{
    return world.GetCellVariant(cell.x, cell.y);
}

void MTimeredSpell::SetCellVariantOf(World& world, const CellPos& cell, int32_t variant)
{
    // The cast keeps the low eight bits, so 256 would be stored as 0.
    world.SetCellVariant(cell.x, cell.y, static_cast<uint8_t>(variant));
}

void MTimeredSpell::ShowRefusalHint(const char* key, const vec2f& point) { ShowRefusalText(Localize(key), point); }

void MTimeredSpell::ShowRefusalText(const std::u16string& text, const vec2f& point)
{
    Helper::Instance()->AddHint(String("Help"), WideToUtf8(text), point, kRefusalHintSeconds);
}

void MTimeredSpell::ShowRefusalHintAtCell(const char* key, const CellPos& cell, int32_t cellSize)
{
    const float size = static_cast<float>(cellSize);
    // Half a cell is added to reach the centre: cell 3 with a size of 60 gives 210.
    ShowRefusalHint(
        key, vec2f(static_cast<float>(cell.x) * size + size * 0.5f, static_cast<float>(cell.y) * size + size * 0.5f));
}

// Meant to be asked again until it answers true. The call that issues the stop answers false, so
// the particle count is looked at from the next call on.
bool MTimeredSpell::WindDownEmitter(bool waitClock)
{
    engParticleEmitterRef* effect = GetEffect();
    if (!effect || !effect->IsActive())
        return true;
    if (effect->GetState() != engParticleEmitterRef::kStopping)
    {
        effect->Stop(1);
        return false;
    }
    return effect->GetParticleCount(-1) < 2 && (!waitClock || effect->GetClock() > 1.0f);
}
