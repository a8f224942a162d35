// The pet's row of the creature factory, its house messages and death, and the pet timer's hook.
#include "Source/Game/races/Pet.h"

#include "Source/Game/buildings/PetHouseEntity.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/races/CreatureRecordVersions.h"
#include "core/FileUtils.h"

namespace
{
[[maybe_unused]] const bool s_petRow =
    MonstersManager::RegisterSpecies("pet", [](const String& kind, World* world) -> Creature* {
        (void)world;
        return new Pet(kind, 1);
    });
[[maybe_unused]] const bool s_petHook =
    (MonstersManager::RegisterSpawnHook(MonstersManager::SpawnGroup::Always, 10, &Pet::UpdateSpawning), true);
// The houses call their pets through the creature registry.
[[maybe_unused]] const bool s_petMaker = (PetHouseEntity::SetPetMaker([](const String& kind, const CellPos& cell) {
                                              MonstersManager* creatures = MonstersManager::Instance();
                                              Creature* made =
                                                  creatures->CreateCreature(kind, vec2i(cell.x, cell.y), true, nullptr);
                                              return made ? made->GetEnemyBase() : nullptr;
                                          }),
                                          true);
} // namespace

Pet::Pet(const String& kindName, int32_t flag) : Creature(kindName)
{
    (void)flag;
    SetTypeCode(kTypePet);
    SetKind(8);
    if (EnemyManager* enemies = EnemyManager::InstanceIfExists())
        enemies->AddActive(this);
}

Pet::~Pet()
{
    if (EnemyManager* enemies = EnemyManager::InstanceIfExists())
        enemies->RemoveActive(this);
}

void Pet::OnMessage(const String& message, const SimpleVariant& value)
{
    if (message == "go_home")
    {
        m_goingHome = true;
        return;
    }
    if (message == "forget_house")
    {
        SetHouseId(0);
        m_goingHome = false;
        return;
    }
    Creature::OnMessage(message, value);
}

void Pet::Die()
{
    const bool wasDead = IsDead();
    Creature::Die();
    if (wasDead)
        return;
    if (PetHouseEntity* house = PetHouseEntity::FindById(GetHouseId()); house && GetHouseId() != 0)
    {
        house->Refresh();
        house->Clear();
        house->CheckFull();
    }
}

void Pet::SaveState(IByteStream& stream)
{
    FileUtils::WriteInt64(stream, static_cast<int64_t>(GetHouseId()));
    Creature::SaveState(stream);
}

bool Pet::LoadState(IByteStream& stream)
{
    const int version = FileUtils::GetLoadVersion();
    if (version < SaveVersion::kPetHouseIdMissing || version >= SaveVersion::kPetHouseId)
    {
        uint64_t id = 0;
        if (version >= SaveVersion::kPetHouseId64)
        {
            if (!FileUtils::ReadRaw64(stream, id))
                return false;
        }
        else
        {
            uint32_t low = 0;
            if (!FileUtils::ReadRaw32(stream, low))
                return false;
            id = low;
        }
        SetHouseId(id);
    }
    return Creature::LoadState(stream);
}

void Pet::UpdateSpawning(float dt) { PetHouseEntity::LowerPetTimer(dt); }
