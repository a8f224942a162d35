// The pet house: a placed building that binds one pet to the colony. Once a second it takes in a
// homeless pet of its creature kind or, when there is none and the colony has room for another
// pet, calls a new one to the colony's home cell. One timer, shared by every house, spaces the new
// pets out; the house shows the living pets, the colony's maximum and the seconds to the next pet
// over its cell.
#pragma once

#include "Source/Game/ai/StateEntity.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/HashString.h"

#include <cstdint>
#include <string>
#include <vector>

class IEnemyBase;

class PetHouseEntity : public ItemEntity, public StateEntity
{
public:
    static const HashString kEmpty;
    static const HashString kIdle;
    // The attackable type code of pets.
    static constexpr int32_t kPetType = 0x430;
    // Seconds between two new pets, and before the first one.
    static constexpr float kPetInterval = 300.0f;
    static constexpr float kFirstPetDelay = 20.0f;
    // Pets of a biome level.
    static constexpr int32_t kBiomePets = 3;
    // The new pet's arrival: its fade-in and the effect at it.
    static constexpr float kFadeInTime = 1.0f;
    static constexpr const char* kArrivalEffect = "portal_telep";
    static constexpr float kArrivalEffectLife = 2.0f;
    static constexpr int32_t kArrivalEffectLayer = 97;

    // Joins the list of houses and listens to "FiveSecondsTicker".
    PetHouseEntity();
    // Takes its text off its cell and leaves the list.
    ~PetHouseEntity() override;
    PetHouseEntity(const PetHouseEntity&) = delete;
    PetHouseEntity& operator=(const PetHouseEntity&) = delete;

    // Every live house, in the order they were made.
    static const std::vector<PetHouseEntity*>& GetAll() { return s_all; }
    // The live house whose own identifier is the value; null when none.
    static PetHouseEntity* FindById(uint64_t id);

    // The timer shared by every house: -1 until a house first uses it; not saved.
    static float GetPetTimer() { return s_petTimer; }
    static void SetPetTimer(float seconds) { s_petTimer = seconds; }
    // The creature update's step: lowers the timer by the frame time while it is above 0.
    static void LowerPetTimer(float dt);
    // The pets a colony keeps: 3 on a biome level, else half the colony level.
    static int32_t MaxPets();

    // Makes a creature of the kind at the cell for a house (the creature registry installs it);
    // null when none was made.
    using PetMaker = IEnemyBase* (*)(const String& kind, const CellPos& cell);
    static void SetPetMaker(PetMaker maker) { s_petMaker = maker; }

    // Reads the states and the "creature" kind of the template.
    void SetItem(Item* item) override;
    // The entity's frame; a house without a state yet takes "idle" with a pet, "empty" without.
    void Update(float dt) override;
    // Once a second on the machine that runs it: the timer's start, the text, then adoption or a
    // new pet.
    void OnSecondTick(float elapsed) override;
    // Every five seconds: a pet the registry no longer holds leaves the house empty.
    void OnFiveSeconds();
    // "refresh" rewrites the text; other messages do nothing.
    void OnMessage(const String& message, const SimpleVariant& value) override;

    // Rewrites the text over the house's cell (while the HUD shows texts at cells).
    void Refresh();
    // No pet: the house is empty.
    void Clear();
    // At the colony's maximum of living pets the shared timer restarts at 300; answers the maximum.
    int32_t CheckFull();
    // Its pet hears "forget_house"; the world may remove the house.
    bool OnCrash();
    // The house's crash: OnCrash, then the entity's own.
    void CollectIntoStock(bool drop) override;

    uint64_t GetCreature() const { return m_creature; }
    const HashString& GetCreatureKind() const { return m_kind; }
    // The text last shown (empty before the first).
    const std::u16string& GetHintText() const { return m_hintText; }

    // The pet's identifier (8 bytes, the low half first), then the entity's record.
    void SaveState(IByteStream& stream) override;
    // Files before 64-bit identifiers hold only the low half. False at the first failed read.
    bool LoadState(IByteStream& stream) override;

protected:
    IAnimation* GetStateAnimation() override;
    String GetStateAnimationName(const HashString& state) const override;
    bool IsStateOwnerReady() override { return PrecacheMedia(); }
    bool IsStateOwnerAwaitingServer() const override { return GetFlag() != 0; }
    uint64_t GetStateOwnerNetworkId() const override { return GetIdentifier(); }

private:
    // A homeless pet of the house's kind moves in; false when there is none. Counts the living
    // pets on the way.
    bool Adopt(int32_t& live);
    void CallNewPet(int32_t live);

    uint64_t m_creature = 0;
    HashString m_kind;
    std::u16string m_hintText;
    bool m_hintShown = false;

    static inline std::vector<PetHouseEntity*> s_all;
    static inline float s_petTimer = -1.0f;
    static inline PetMaker s_petMaker = nullptr;
};
