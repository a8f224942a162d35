// An elemental temple placed by the world generator: a dwarf near a dormant temple makes it draw
// up its guardians and let them out one by one; once every guardian is dead the temple activates,
// and an activated temple later brings the colony a monk of its element. The water temple floods
// its surroundings and keeps its water moving. Magic is forbidden around a temple that is not
// active.
#pragma once

#include "Source/Game/ai/StateEntity.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/objects/ISpellForbidable.h"
#include "core/HashString.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct CellPos;
class IByteStream;

class TempleEntity : public ItemEntity, public StateEntity, public ISpellForbidable
{
public:
    // Brings a monk of the element into the world at the cell, linked to the temple of the id;
    // the new dwarf's id, 0 when none came. The dwarves install it.
    using MonkHandler = uint64_t (*)(int32_t element, const CellPos& cell, uint64_t templeId);

    // The elements: 0 air, 1 fire, 2 ground, 3 water.
    static constexpr int32_t kElementCount = 4;
    static constexpr int32_t kAir = 0;
    static constexpr int32_t kFire = 1;
    static constexpr int32_t kGround = 2;
    static constexpr int32_t kWater = 3;
    static const std::array<const char*, kElementCount> kElementNames;
    static const std::array<const char*, kElementCount> kMonkKeys;
    static const std::array<const char*, kElementCount> kEventKinds;

    static const HashString kDisabled;
    static const HashString kActivate;
    static const HashString kActive;

    // A guardian still to come: its creature kind and the seconds it waits while it is last.
    struct PendingGuardian
    {
        std::string kind;
        float delay = 0.0f;
        bool operator==(const PendingGuardian& other) const = default;
    };

    // The size of the state blob: the element as a 32-bit number.
    static constexpr size_t kNetStateSize = 4;
    // Spells are refused within this many cells of a temple that is not active (each way).
    static constexpr int32_t kNoMagicReach = 5;
    // Seconds between two orders to the guardians while a dwarf stays near.
    static constexpr float kGuardOrderPeriod = 30.0f;
    // Seconds between two wake-ups of a dormant water temple's water.
    static constexpr float kWaterPeriod = 3.0f;

    // Joins the list of temples.
    TempleEntity();
    // Leaves the list.
    ~TempleEntity() override;
    TempleEntity(const TempleEntity&) = delete;
    TempleEntity& operator=(const TempleEntity&) = delete;

    static void SetMonkHandler(MonkHandler handler) { s_monkHandler = handler; }
    static const std::vector<TempleEntity*>& GetAll() { return s_all; }
    // Whether the cell lies in the 10 by 10 box (edges included) around a temple that is not
    // "active".
    static bool IsNearInactiveTemple(const CellPos& cell);
    // How many temples are activated.
    static int32_t CountActivated();
    // The temple of the network id, or null.
    static TempleEntity* FindById(uint64_t id);
    // The first activated temple without a monk, or null.
    static TempleEntity* FindWithoutMonk();
    // The activation tutorials' counter, shared by all temples.
    static int32_t GetActivationTutorialCounter() { return s_activationTutorial; }
    static void SetActivationTutorialCounter(int32_t value) { s_activationTutorial = value; }

    // Takes the template's states, and the element its "element" parameter names (when it names
    // one of the table).
    void SetItem(Item* item) override;

    int32_t GetElement() const { return m_element; }
    // Keeps the element (0 to 3; another value is ignored) and shows its skin once the skeleton
    // exists.
    void SetElement(int32_t element);
    bool IsActivated() const { return m_activated != 0; }
    void SetActivated(bool on) { m_activated = on ? 1 : 0; }
    bool IsDiscovered() const { return m_discovered != 0; }
    // The minimap shows a temple once it was discovered.
    bool IsOnMap() const { return IsDiscovered(); }
    bool AreGuardiansPrepared() const { return m_guardiansPrepared != 0; }
    const std::vector<PendingGuardian>& GetPendingGuardians() const { return m_pending; }
    const std::vector<uint64_t>& GetGuardianIds() const { return m_guardianIds; }
    float GetGuardOrderTimer() const { return m_guardOrderTimer; }
    // The id of its monk; 0 while it has none.
    uint64_t GetMonkId() const { return m_monkId; }
    void SetMonkId(uint64_t id) { m_monkId = id; }

    // Raised by the world generator once, after the element: the air temple's gargoyles come out
    // at once, then the water temple floods.
    void RaiseInitialGuardians();
    // The water temple fills the 5 by 5 cells around it with water and lets out its fish.
    void FloodWaterTemple();
    // Draws up the list of guardians for the element, the difficulty and the number of temples
    // that prepared theirs, shuffled.
    void PrepareGuardians();
    // Brings a monk at the temple; false when none came.
    bool SpawnMonk();
    // A monk that died frees its temple (when the temple still counts it as its monk).
    static void OnMonkDied(uint64_t templeId, uint64_t monkId);

    // The frame: the state machine, the ambient sound, the dormant water temple's water and the
    // guardians' release.
    void Update(float dt) override;
    // Once a second: discovery, the tutorial, the dwarf test, the guardians' orders and activation.
    void OnSecondTick(float elapsed) override;
    // Shows the element's skin.
    void OnWorldLoaded() override;
    // "element" with a text value naming an element chooses it, as SetElement does.
    void OnMessage(const String& message, const SimpleVariant& value) override;
    // Spells are forbidden near a temple that is not active.
    bool IsForbidden(const vec2f& point) const override;

    // The 4-byte blob of the element; 0 (nothing written) for a smaller buffer.
    size_t WriteNetState(uint8_t* buffer, size_t size) const;
    // Takes the element from the blob's first byte (signed); a blob shorter than 4 bytes, or an
    // element outside 0 to 3, is ignored (false).
    bool ReadNetState(const uint8_t* buffer, size_t size);

    // The temple's fields, the state record, then the placed entity's record.
    void SaveState(IByteStream& stream) override;
    // Reads the fields of the file's version; counts are checked against what remains, and an
    // element outside 0 to 3 is ignored (the temple keeps air). False at the first failed read.
    bool LoadState(IByteStream& stream) override;

protected:
    IAnimation* GetStateAnimation() override;
    String GetStateAnimationName(const HashString& state) const override;
    bool IsStateOwnerReady() override;
    bool IsStateOwnerAwaitingServer() const override;
    uint64_t GetStateOwnerNetworkId() const override;

private:
    bool IsCopy() const { return GetFlag() != 0; }
    bool IsCellHidden() const;
    bool IsDwarfNear() const;
    void Activate();
    void ReleaseGuardians(float dt);
    void UpdateAmbientSound();
    void StopAmbientSound();
    // Tells the creature the message when it takes messages.
    static void Tell(GameObject* creature, const char* message);
    static uint64_t IdOf(const GameObject* object);

    int32_t m_element = 0;
    std::vector<uint64_t> m_guardianIds;
    std::vector<PendingGuardian> m_pending;
    uint8_t m_activated = 0;
    uint8_t m_guardiansPrepared = 0;
    float m_guardOrderTimer = 0.0f;
    uint64_t m_monkId = 0;
    uint8_t m_discovered = 0;
    float m_waterTimer = 0.0f;
    Ref<SoundInstance> m_sound;
    static inline std::vector<TempleEntity*> s_all;
    static inline MonkHandler s_monkHandler = nullptr;
    static inline int32_t s_activationTutorial = 0;
};
