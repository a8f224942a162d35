// The world's particle effects: their slots, lives, fades and drawing.
#include "Source/Game/render/Effecter.h"

#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/IRenderWorld.h"
#include "Source/Game/render/Scale.h"
#include "core/HashString.h"
#include "core/UpdateTrace.h"
#include "framework/engGameApp.h"
#include "framework/engMatrix.h"
#include "framework/engParticleEmitterRef.h"
#include "framework/engParticleManager.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace
{
// An emitter that has no particle left after running this long counts as finished.
constexpr float kFinishedClock = 1.0f;

// (p + offset) x zoom.
engMatrix WorldToScreen(const vec2f& offset)
{
    const float zoom = Scale::GetZoom();
    // The offset is multiplied too because it is added before the zoom: at zoom 2 and offset 10,
    // the point 5 lands at 2 x 5 + 20 = 30.
    return engMatrix(zoom, 0.0f, offset.x * zoom, 0.0f, zoom, offset.y * zoom, 0.0f, 0.0f, 1.0f);
}

// The brightest channel of the world's light at the position's cell, 0 to 1.
float LightAlpha(const vec2f& position)
{
    IRenderWorld* world = IRenderWorld::Current();
    if (!world)
        return 1.0f;
    const int32_t size = world->GetRenderView().cellSize;
    if (size <= 0)
        return 1.0f;
    // With cells of 32 units, a position of 70 falls in cell 2.
    const vec2i cell(static_cast<int32_t>(position.x) / size, static_cast<int32_t>(position.y) / size);
    const Color3i light = world->GetRenderCellLight(cell);
    // Taking the brightest channel keeps an effect opaque under strongly coloured light: (255, 0,
    // 0) still gives 1.
    const int32_t brightest = std::max({light.r, light.g, light.b});
    return std::clamp(static_cast<float>(brightest) / 255.0f, 0.0f, 1.0f);
}
} // namespace

// Defined here, where engParticleEmitterRef is a complete type, which the unique_ptr in each
// Record needs to destroy its emitter.
Effecter::Effecter() = default;

Effecter::~Effecter()
{
    for (Record& record : m_effects)
        if (record.emitter)
            record.emitter->Clear();
}

int32_t Effecter::Play(const char* name, const vec2f* position, bool looping, bool manual, float lifeTime,
                       int32_t layer, float fadeIn, bool cull, bool lit, float fadeOut, float endTime)
{
    if (!name || !*name)
        return -1;
    engParticleManager* catalogue = m_catalogue ? m_catalogue : engParticleManager::Instance();
    std::unique_ptr<engParticleEmitterRef> emitter(catalogue->GetEmitter(name));
    if (!emitter)
        return -1;
    // Counted only after the lookup succeeded, so refused plays leave the count alone.
    ++m_playCount;

    Record record;
    record.nameHash = HashName(std::string_view(name));
    record.looping = looping ? 1 : 0;
    record.position = position ? *position : vec2f(0.0f, 0.0f);
    record.startPosition = record.position;
    record.manual = manual ? 1 : 0;
    record.layer = layer;
    record.fadeIn = fadeIn;
    record.fadeOut = fadeOut;
    record.cull = cull ? 1 : 0;
    record.lit = lit ? 1 : 0;
    record.lifeTime = lifeTime;
    // The end time is an age counted from the start, not a span after the life time: a life time
    // of 2 with end time 0 ends at age 5.
    record.endTime = endTime == 0.0f ? lifeTime + kDefaultExtraTime : endTime;
    record.alive = 1;
    emitter->Start(record.position);
    record.emitter = std::move(emitter);

    // The first free slot from the cursor up; past the end the cursor goes back to 0 and the
    // effect is appended. Slots below the cursor wait for the next wrap.
    const int32_t count = static_cast<int32_t>(m_effects.size());
    // With slot 1 free, slots 0, 2 and 3 taken and the cursor at 2, this play runs to the end,
    // resets the cursor and appends slot 4; the next one finds slot 1. A cursor left beyond a
    // table that Free has shrunk skips the loop and wraps the same way.
    for (; m_cursor < count; ++m_cursor)
    {
        Record& slot = m_effects[static_cast<size_t>(m_cursor)];
        if (!slot.alive)
        {
            record.index = m_cursor;
            slot = std::move(record);
            return m_cursor;
        }
    }
    m_cursor = 0;
    record.index = count;
    m_effects.push_back(std::move(record));
    return count;
}

Effecter::Record* Effecter::Live(int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(m_effects.size()))
        return nullptr;
    Record& record = m_effects[static_cast<size_t>(index)];
    // Only the slot is checked, not which effect the caller meant: after a slot is reused, an old
    // index reaches the new effect. Callers should forget an index when its effect ends.
    return record.alive && record.emitter ? &record : nullptr;
}

const Effecter::Record* Effecter::Live(int32_t index) const { return const_cast<Effecter*>(this)->Live(index); }

Effecter::Record* Effecter::GetRecord(int32_t index) { return Live(index); }

bool Effecter::IsAlive(int32_t index) const
{
    return index >= 0 && index < static_cast<int32_t>(m_effects.size()) && m_effects[static_cast<size_t>(index)].alive;
}

void Effecter::StopRecord(Record& record, int32_t fadeCount, float extraSeconds)
{
    if (fadeCount > 0)
        record.emitter->Stop(fadeCount);
    else
        record.emitter->Clear();
    record.stopping = 1;
    // A looping effect has had no use for its times so far, so its end is counted from now: at age
    // 40 with 5 extra seconds it is freed at 45. A non-looping effect keeps the end time set by
    // Play.
    if (record.looping)
    {
        record.looping = 0;
        record.lifeTime = 0.0f;
        record.endTime = record.age + extraSeconds;
    }
}

void Effecter::Stop(int32_t index)
{
    if (Record* record = Live(index); record && !record->stopping)
        StopRecord(*record, kStopFade, kDefaultExtraTime);
}

void Effecter::StopWithFade(int32_t index, int32_t fadeCount, int32_t extraSeconds)
{
    if (Record* record = Live(index); record && !record->stopping)
        StopRecord(*record, fadeCount, static_cast<float>(extraSeconds));
}

void Effecter::SetPosition(int32_t index, const vec2f& position)
{
    if (Record* record = Live(index))
    {
        // The record keeps its own copy because culling and lighting read the position from here,
        // not from the emitter.
        record->position = position;
        record->emitter->MoveTo(position);
        record->cull = 1;
    }
}

void Effecter::SetPositionStatic(int32_t index, const vec2f& position)
{
    if (Record* record = Live(index))
    {
        record->position = position;
        record->emitter->SetPosition(position);
        record->cull = 0;
    }
}

void Effecter::SetAngle(int32_t index, float degrees)
{
    if (Record* record = Live(index))
        record->emitter->SetAngle(degrees);
}

void Effecter::Rewind(int32_t index, float seconds)
{
    Record* record = Live(index);
    if (!record || record->age <= record->fadeIn)
        return;
    // With a fade-in of 0.5, age 5 less 2 seconds gives 3, while less 10 seconds gives 0.5, so the
    // fade-in is not shown again.
    record->age = std::max(record->age - seconds, record->fadeIn);
}

void Effecter::Advance(int32_t index, float seconds)
{
    Record* record = Live(index);
    // Written as a negated comparison so that a NaN is turned away too, before the conversion to
    // an integer.
    if (!record || !(seconds >= kAdvanceStep))
        return;
    // 0.35 s gives 3 steps and the remainder is dropped. Only the emitter moves ahead; the
    // record's age, and with it the fades and the end, stays where it was.
    const int32_t steps = static_cast<int32_t>(std::floor(seconds / kAdvanceStep));
    for (int32_t i = 0; i < steps; ++i)
        record->emitter->Update(kAdvanceStep);
}

bool Effecter::IsFinished(int32_t index) const
{
    const Record* record = Live(index);
    if (!record)
        return true;
    if (record->looping)
        return false;
    if (record->stopping)
        return true;
    // The clock test keeps an effect that has only just started, and has no particle yet, from
    // counting as finished.
    return record->emitter->GetParticleCount(-1) == 0 && record->emitter->GetClock() > kFinishedClock;
}

bool Effecter::IsStopping(int32_t index) const
{
    const Record* record = Live(index);
    return !record || record->emitter->GetState() == engParticleEmitterRef::kStopping;
}

bool Effecter::IsCulledAway(const Record& record)
{
    return record.cull && !Frustum::Instance()->IsPointVisible(record.position);
}

void Effecter::Free(size_t slot)
{
    Record& record = m_effects[slot];
    record.emitter->Clear();
    record.emitter.reset();
    record.alive = 0;
    // Only the last slot may be removed without shifting the others. Of slots 0 to 2, freeing 1
    // leaves a gap; freeing 2 then shrinks the table to two slots, the gap still in place.
    if (slot + 1 == m_effects.size())
        m_effects.pop_back();
}

void Effecter::Update(float dt)
{
    UpdateTrace::Record("Effecter", dt);
    // The size is read anew on each pass because Free can shorten the table.
    for (size_t i = 0; i < m_effects.size(); ++i)
    {
        Record& record = m_effects[i];
        if (!record.alive || !record.emitter)
            continue;
        engParticleEmitterRef& emitter = *record.emitter;
        // The age grows even out of view, so a culled effect ends on time although its particles
        // stand still.
        record.age += dt;
        emitter.SetUniformScale(record.scale);
        if (!IsCulledAway(record))
            emitter.Update(dt);
        if (record.looping)
        {
            // The step count gives a fresh emitter time to produce its first particles before an
            // empty one is restarted.
            if (emitter.GetStepCount() > kRestartSteps && emitter.GetParticleCount(-1) == 0)
                emitter.Start();
            continue;
        }
        if (!record.stopping && record.age >= record.lifeTime)
        {
            // The engine's fade multiplier (its application state 25).
            engGameApp* app = engGameApp::Instance();
            const int32_t multiplier = app ? app->GetAppFlag() : 0;
            // With a multiplier of 60, a fadeOut of 0.5 gives a count of 30, and a fadeOut of 0
            // gives the full 60.
            const int32_t count = record.fadeOut > 0.0f
                                      ? static_cast<int32_t>(record.fadeOut * static_cast<float>(multiplier))
                                      : multiplier;
            emitter.Stop(count);
            record.stopping = 1;
        }
        // Reaching the end frees the slot even if particles are left. This must stay the last step
        // of the pass: after Free, the record and emitter references may be dangling.
        if (record.age >= record.endTime)
            Free(i);
    }
}

void Effecter::Draw(const vec2f& offset, int32_t layer)
{
    const engMatrix transform = WorldToScreen(offset);
    for (Record& record : m_effects)
    {
        if (!record.alive || !record.emitter || record.manual || record.layer != layer || IsCulledAway(record))
            continue;
        // Light and fades multiply. At age 0.1 of a 0.5 fade-in the factor is 0.2; a stopped
        // effect with life time 10 and fadeOut 2 has 0.5 at age 11. A fade-in of 0 never divides,
        // as it is not above the age.
        float alpha = record.lit ? LightAlpha(record.position) : 1.0f;
        if (!record.stopping && record.fadeIn > record.age)
            alpha *= record.age / record.fadeIn;
        // Without a fade-out time there is nothing to fade (and nothing to divide by).
        if (record.stopping && record.fadeOut > 0.0f && record.lifeTime + record.fadeOut > record.age)
            alpha *= 1.0f - (record.age - record.lifeTime) / record.fadeOut;
        record.emitter->SetAlpha(alpha);
        record.emitter->DrawTransformed(transform);
    }
}

void Effecter::DrawEffect(int32_t index)
{
    Record* record = Live(index);
    if (!record || !Scale::Instance()->IsDetailVisible() || IsCulledAway(*record))
        return;
    IRenderWorld* world = IRenderWorld::Current();
    const vec2f offset = world ? world->GetRenderView().cameraOffset : vec2f(0.0f, 0.0f);
    // No alpha is set here, unlike in Draw: the light and the record's fades are not applied, and
    // the emitter keeps the alpha it has.
    record->emitter->DrawTransformed(WorldToScreen(offset));
}
