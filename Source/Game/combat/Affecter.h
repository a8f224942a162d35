// Timed effects on a living object (healing or damage over time, poison, slowness or haste,
// freezing, beer, changes of damage and armour) and the container that owns them and, every
// frame, turns them into four multipliers its owner reads.
#pragma once

#include "core/HashString.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AffecterContainer;
class IByteStream;

// One timed effect: an amount spread or applied over a duration.
class AffecterInterface
{
public:
    virtual ~AffecterInterface() = default;

    // The name it is created and saved by ("healt", "speed" …).
    virtual const char* Name() const = 0;
    uint32_t GetNameHash() const { return HashName(Name()); }
    // One frame of dt seconds; an affecter without an owner only advances its time.
    virtual void Update(float dt) = 0;
    bool IsFinished() const { return m_elapsed >= m_duration; }
    void SetDuration(float seconds) { m_duration = seconds; }
    void Set(float seconds) { SetDuration(seconds); }
    float GetDuration() const { return m_duration; }
    float GetElapsed() const { return m_elapsed; }
    void SetElapsed(float seconds) { m_elapsed = seconds; }
    // The amount: a health change for the health affecters, a factor for the others.
    void SetValue(float amount) { m_amount = amount; }
    float GetValue() const { return m_amount; }
    // The health still to come of the kind (0 healing, 2 poison); 0 for the others.
    virtual float PendingAmount(int32_t kind) const
    {
        (void)kind;
        return 0.0f;
    }
    // An affecter of the same name arrives; the base keeps its own factor and time.
    virtual void Merge(const AffecterInterface& other) { (void)other; }
    // Amount, elapsed time and duration (little-endian floats).
    void SaveState(IByteStream& stream) const;
    bool LoadState(IByteStream& stream);

    AffecterContainer* GetOwner() const { return m_owner; }
    void SetOwner(AffecterContainer* owner) { m_owner = owner; }

protected:
    // Adds dt to the elapsed time while not finished; the time that counted (clipped on the
    // update that finishes it), 0 once finished.
    float Advance(float dt);

    AffecterContainer* m_owner = nullptr;
    float m_amount = 0.0f;
    float m_elapsed = 0.0f;
    float m_duration = 0.0f;
};

// The amount-carrying affecter under the name its callers use: every affecter carries an amount.
template <class T>
using AffecterValue = AffecterInterface;

// A health change of amount spread over the duration; merging adds the rest of this one to the
// new one over the summed time.
class AffHealt : public AffecterInterface
{
public:
    const char* Name() const override { return "healt"; }
    void Update(float dt) override;
    float PendingAmount(int32_t kind) const override { return kind == 0 ? m_amount : 0.0f; }
    void Merge(const AffecterInterface& other) override;
};

class AffPoison : public AffHealt
{
public:
    const char* Name() const override { return "poison"; }
    float PendingAmount(int32_t kind) const override { return kind == 2 ? m_amount : 0.0f; }
};

// The owner's speed multiplier times amount while it runs.
class AffSpeed : public AffecterInterface
{
public:
    const char* Name() const override { return "speed"; }
    void Update(float dt) override;
};

class AffBeer : public AffSpeed
{
public:
    const char* Name() const override { return "beer"; }
};

// Slows like a speed affecter and freezes the owner.
class AffFrost : public AffSpeed
{
public:
    const char* Name() const override { return "frost"; }
    void Update(float dt) override;
};

// The owner's damage multiplier times amount while it runs.
class AffDamage : public AffecterInterface
{
public:
    const char* Name() const override { return "damage"; }
    void Update(float dt) override;
};

// The owner's armour multiplier times amount while it runs.
class AffArmor : public AffecterInterface
{
public:
    const char* Name() const override { return "armor"; }
    void Update(float dt) override;
};

// A new affecter for the name hash ("healt", "speed", "frost", "beer", "damage", "armor",
// "poison"): no owner, elapsed and duration 0. Null for another name.
std::unique_ptr<AffecterInterface> CreateAffecter(uint32_t nameHash);

// Mix-in of the creatures and dwarves that carry affecters.
class AffecterContainer
{
public:
    virtual ~AffecterContainer() = default;

    // Adds the affecter with this container as its owner (true); an affecter of the same name
    // already present merges the new one, which goes (false). Null is refused (false).
    bool AddAffecter(std::unique_ptr<AffecterInterface> affecter);
    // Whether an affecter of the name is present.
    bool HasAffecter(const char* name) const;
    const std::vector<std::unique_ptr<AffecterInterface>>& GetAffecters() const { return m_affecters; }
    // The health the healing affecters bring in all (their amounts in full; poison not counted).
    float PendingHealth() const;

    // The owner's per-frame step: the multipliers start again at 1 (and unfrozen), then every
    // affecter runs in list order; a finished one is replaced by the last one, which runs next.
    virtual void UpdateAffecters(float dt);
    // A health change from a health affecter; nothing here, creatures and dwarves change their
    // health within 0 and their maximum.
    virtual void ChangeHealth(float delta) { (void)delta; }
    void SetSpeed(float speed) { m_speed = speed; }
    float GetSpeed() const { return m_speed; }
    void SetFrozen(bool frozen) { m_frozen = frozen; }
    bool IsFrozen() const { return m_frozen; }
    void SetDamage(float damage) { m_damage = damage; }
    float GetDamage() const { return m_damage; }
    void SetArmor(float armor) { m_armor = armor; }
    float GetArmor() const { return m_armor; }

    // The affecter record: a count, then per affecter its name and its own record. A creature
    // that also is a game object answers both save operations with one override, so callers name
    // the container's.
    virtual void SaveState(IByteStream& stream);
    // Reads what SaveState writes, the older forms by the file's version (names as hashes, the
    // project's earlier least form). An unknown name or a failed read fails the load; the
    // affecters read before it stay.
    virtual bool LoadState(IByteStream& stream);

private:
    bool LoadLeastForm(IByteStream& stream, int32_t count);

    float m_speed = 1.0f;
    bool m_frozen = false;
    float m_damage = 1.0f;
    float m_armor = 1.0f;
    std::vector<std::unique_ptr<AffecterInterface>> m_affecters;
};
