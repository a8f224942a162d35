// The breeding part of an incubator: the egg table of its configuration ("eggs"), the egg being
// bred with its timer, and what a finished egg gives out (resources dropped at the incubator and
// creatures made at its cell, with an event-log entry).
#pragma once

#include "Source/Game/buildings/IIncubator.h"
#include "Source/Game/objects/GameBehaviour.h"

#include <algorithm>
#include <cstdint>
#include <vector>

struct CellPos;

class IncubatorBehaviour : public GameBehaviour, public IIncubator
{
public:
    // The event-log kind of a finished egg ("event_incubator").
    static constexpr int32_t kIncubatorEventKind = 33;

    // What the incubator asks of the folders above it; the game installs them. Without them no
    // creature is made and no event posted.
    struct Services
    {
        // Makes a creature of the kind at the cell; false when none was made.
        bool (*createCreature)(const String& kind, const CellPos& cell) = nullptr;
        // Posts an event-log entry of the kind at the cell.
        void (*postEvent)(int32_t kind, const CellPos& cell) = nullptr;
    };
    static Services& GetServices();

    struct Egg
    {
        String name;
        // Seconds ("duration" is given in minutes).
        float duration = 0.0f;
        std::vector<String> spawn;
        std::vector<String> produce;
        String spine;
    };

    // Rebuilds the egg table from the configuration's "eggs" element, one egg per child.
    void Awake() override;
    // While busy: the time runs; once it is up the egg's products and creatures come out and the
    // incubator is idle again. An egg whose record is gone never finishes.
    void Update(float dt) override;

    bool StartIncubation(int32_t resourceIndex) override;
    // elapsed / duration, held within 0..1; 0 without a duration.
    float GetProgress() const override
    {
        return m_duration > 0.0f ? std::clamp(m_elapsed / m_duration, 0.0f, 1.0f) : 0.0f;
    }
    int32_t GetResource() const override { return m_resource; }
    bool IsBusy() const override { return !m_eggName.empty(); }
    String GetSpine() const override { return m_spine; }

    const std::vector<Egg>& GetEggs() const { return m_eggs; }
    const String& GetEggName() const { return m_eggName; }
    float GetElapsed() const { return m_elapsed; }
    float GetDuration() const { return m_duration; }

    // The egg's name (length with the terminator, characters, terminator), elapsed and duration;
    // the behaviour's own base record is not written.
    void SaveState(IByteStream& stream) override;
    // Mirrors SaveState; the resource and the skeleton follow the egg's name. False at the first
    // failed read.
    bool LoadState(IByteStream& stream) override;

private:
    const Egg* FindEgg(const String& name, bool ignoreCase) const;
    void Finish(const Egg& egg);

    std::vector<Egg> m_eggs;
    String m_eggName;
    String m_spine;
    int32_t m_resource = -1;
    float m_duration = 0.0f;
    float m_elapsed = 0.0f;
};
