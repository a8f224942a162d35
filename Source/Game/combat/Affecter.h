// Timed modifiers of a creature (healing, speed, frost, beer, damage, armour) and the container
// that holds them.
// Stand-in: the affecters keep their name, duration and amount, and a container absorbs a second
// one of the same name; what they do to the creature each frame, and their ending, come with
// combat.
#pragma once

#include "core/HashString.h"

#include <cstdint>
#include <memory>
#include <vector>

class IByteStream;

class AffecterInterface
{
public:
    explicit AffecterInterface(uint32_t nameHash) : m_nameHash(nameHash) {}
    virtual ~AffecterInterface() = default;

    // Sets the duration in seconds.
    virtual void Set(float duration) { m_duration = duration; }
    // Another affecter of this name arrives: this one takes over its duration.
    virtual void Absorb(const AffecterInterface& other) { m_duration = other.m_duration; }

    uint32_t GetNameHash() const { return m_nameHash; }
    float GetDuration() const { return m_duration; }

private:
    uint32_t m_nameHash;
    float m_duration = 0.0f;
};

// An affecter with an amount.
template <class T>
class AffecterValue : public AffecterInterface
{
public:
    using AffecterInterface::AffecterInterface;
    void SetValue(const T& value) { m_value = value; }
    const T& GetValue() const { return m_value; }
    void Absorb(const AffecterInterface& other) override
    {
        AffecterInterface::Absorb(other);
        if (auto* same = dynamic_cast<const AffecterValue*>(&other))
            m_value = same->m_value;
    }

private:
    T m_value{};
};

// A new affecter for the name hash ("healt", "speed", "frost", "beer", "damage", "armor"); null for
// another name.
std::unique_ptr<AffecterInterface> CreateAffecter(uint32_t nameHash);

// Mix-in of the objects and behaviours that carry affecters.
class AffecterContainer
{
public:
    virtual ~AffecterContainer() = default;
    // Adds it, or lets an affecter of the same name already present absorb it.
    void AddAffecter(std::unique_ptr<AffecterInterface> affecter);
    const std::vector<std::unique_ptr<AffecterInterface>>& GetAffecters() const { return m_affecters; }
    // The owner's per-frame step: every affecter's time runs down by dt, and one whose time has
    // run out goes. Stand-in until combat: what an affecter does to its owner meanwhile (health
    // over time) comes with it.
    void UpdateAffecters(float dt);
    // The affecter record: a count, then per affecter its name hash, its duration and its amount
    // (0 for one without). The reader adds what it reads; a name no affecter bears is passed over.
    // False when a read failed or the count does not fit the stream. Stand-in until combat gives
    // each affecter a record of its own. A creature that also is a game object answers both save
    // operations with one override.
    virtual void SaveState(IByteStream& stream);
    virtual bool LoadState(IByteStream& stream);

private:
    std::vector<std::unique_ptr<AffecterInterface>> m_affecters;
};
