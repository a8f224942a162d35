// The registry of the particle effects that play in the running game. Code anywhere starts a named
// effect at a world position and gets back the index of the effect's slot, with which it later
// moves, stops, queries or draws it. Every frame the registry ages and steps each effect, stops a
// non-looping one at its life time and frees its slot at its end time; the draw layers draw the
// effects of each layer, faded in and out and dimmed by the world's light. Freed slots keep their
// place, so the indices of other effects stay valid, and later plays reuse them.
#pragma once

#include "core/Singleton.h"
#include "core/Vec2.h"

#include <cstdint>
#include <memory>
#include <vector>

class engParticleEmitterRef;
class engParticleManager;

class Effecter : public IInstance<Effecter>
{
public:
    // One slot of the table.
    struct Record
    {
        uint32_t nameHash = 0;
        // Null once the slot is freed.
        std::unique_ptr<engParticleEmitterRef> emitter;
        uint8_t looping = 0;
        // Emission was stopped; the particles die out.
        uint8_t stopping = 0;
        vec2f position;
        vec2f startPosition;
        int32_t index = 0;
        // The layer pass skips the effect; its owner draws it with DrawEffect.
        uint8_t manual = 0;
        float age = 0.0f;
        int32_t layer = 0;
        float fadeIn = 0.0f;
        float fadeOut = 0.0f;
        // Stepped and drawn only while the position is in view.
        uint8_t cull = 0;
        // Alpha follows the world's light at the position.
        uint8_t lit = 0;
        float lifeTime = 0.0f;
        float endTime = 0.0f;
        uint8_t alive = 0;
        // Applied to the emitter before each step; callers may change it through GetRecord.
        float scale = 1.0f;
    };

    // The fade count of Stop.
    static constexpr int32_t kStopFade = 30;
    // Seconds an effect lives after its life time when the play gives no end time.
    static constexpr float kDefaultExtraTime = 3.0f;
    // A looping effect that ran more steps than this and has no particle left starts again.
    static constexpr int32_t kRestartSteps = 25;
    // The step of Advance.
    static constexpr float kAdvanceStep = 0.1f;

    Effecter();
    ~Effecter() override;
    Effecter(const Effecter&) = delete;
    Effecter& operator=(const Effecter&) = delete;

    // Starts the named effect at the position and returns its index; -1 for a null or empty name
    // or a name the particle catalogue has no effect for (no slot is taken then). An end time of 0
    // means life time + 3 s.
    int32_t Play(const char* name, const vec2f* position, bool looping, bool manual, float lifeTime, int32_t layer,
                 float fadeIn, bool cull, bool lit, float fadeOut, float endTime);
    // Stops emission with a fade of 30 steps; a looping effect stops looping and ends 3 s later.
    // Nothing for an effect that is stopping already.
    void Stop(int32_t index);
    // Stops emission with the fade count (above 0), or clears the particles at once; a looping
    // effect stops looping and ends after the extra seconds.
    void StopWithFade(int32_t index, int32_t fadeCount, int32_t extraSeconds);
    // Moves the emitter with its live particles and sets the cull flag.
    void SetPosition(int32_t index, const vec2f& position);
    // Moves only the point where new particles are born and clears the cull flag.
    void SetPositionStatic(int32_t index, const vec2f& position);
    // Turns the emitter; its live particles turn by the change.
    void SetAngle(int32_t index, float degrees);
    // Takes the seconds off the age, but never below the fade-in time.
    void Rewind(int32_t index, float seconds);
    // Runs floor(seconds / 0.1) emitter updates of 0.1 s at once.
    void Advance(int32_t index, float seconds);
    // True for an invalid or freed index; false for a looping effect; otherwise true once the
    // effect is stopping, or has no particle left after running more than 1 s.
    bool IsFinished(int32_t index) const;
    bool IsAlive(int32_t index) const;
    // True for an invalid or freed index, else whether the emitter is in its stopping state.
    bool IsStopping(int32_t index) const;
    // The slot's record; null for an invalid or freed index.
    Record* GetRecord(int32_t index);

    // Once a frame with the game's scaled frame time: ages and steps every effect, stops and
    // frees those whose times have come.
    void Update(float dt);
    // The effects of the layer (not the manual ones), under the camera offset and the zoom.
    void Draw(const vec2f& offset, int32_t layer);
    // One effect now, under the world's camera offset; only while details are visible.
    void DrawEffect(int32_t index);

    // The number of slots, free ones included, and where the next search for a free slot starts.
    int32_t GetSlotCount() const { return static_cast<int32_t>(m_effects.size()); }
    int32_t GetFreeSlotCursor() const { return m_cursor; }
    // The effects started since the registry was made: each start makes an emitter instance, so
    // a frame counter tells by it the frames that started one.
    uint64_t GetPlayCount() const { return m_playCount; }
    // The catalogue the effects come from; the process's own unless one is given.
    void SetCatalogue(engParticleManager* catalogue) { m_catalogue = catalogue; }

private:
    // The record of an alive slot with an emitter; null otherwise.
    Record* Live(int32_t index);
    const Record* Live(int32_t index) const;
    // Whether a culled effect is out of view.
    static bool IsCulledAway(const Record& record);
    // Clears the particles, destroys the emitter and frees the slot; the table shrinks by one
    // when it was the last slot.
    void Free(size_t slot);
    // The stop of Stop and StopWithFade: a fade count above 0 fades, 0 or less clears.
    void StopRecord(Record& record, int32_t fadeCount, float extraSeconds);

    std::vector<Record> m_effects;
    int32_t m_cursor = 0;
    uint64_t m_playCount = 0;
    engParticleManager* m_catalogue = nullptr;
};
