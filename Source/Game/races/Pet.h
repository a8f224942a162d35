// The pet: a creature that belongs to a pet house. It carries the identifier of its house, takes
// the house's messages, tells its house of its death and lowers the houses' shared timer every
// frame.
// Stand-in: a harmless creature of the pet type that joins the registry of attackable objects (so
// that the houses find it); its walk home and its own behaviour come with the creature species.
#pragma once

#include "Source/Game/buildings/PetInfo.h"
#include "Source/Game/creatures/Creature.h"

class Pet : public Creature, public PetInfo
{
public:
    static constexpr int32_t kTypePet = 0x430;

    Pet(const String& kindName, int32_t flag);
    ~Pet() override;

    // "go_home": it heads for its house; "forget_house": it has no house any more.
    void OnMessage(const String& message, const SimpleVariant& value) override;
    // Its house hears of the death (its text, its emptying and the colony's maximum).
    void Die() override;
    // Whether it was sent home and has not been released since.
    bool IsGoingHome() const { return m_goingHome; }

    // Its record: the house id (eight bytes; four in files before the long form), then the
    // creature's. The project's own files written before the pet's record hold the creature's
    // alone: the house id stays 0 and the houses adopt the pet again.
    void SaveState(IByteStream& stream) override;
    bool LoadState(IByteStream& stream) override;

    // The creature update's hook: the shared pet timer runs down.
    static void UpdateSpawning(float dt);

private:
    bool m_goingHome = false;
};
