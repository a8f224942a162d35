// The goblin camp entity: health, fire, loot look, hit count and destruction.
#include "Source/Game/races/GoblinsCampEntity.h"

#include "Source/Game/ai/Blackboard.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/creatures/MonstersWaves.h"
#include "Source/Game/environment/Water.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/Recipe.h"
#include "Source/Game/items/Reciper.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/races/CreatureRecordVersions.h"
#include "Source/Game/races/FrostlingWorld.h"
#include "Source/Game/races/GoblinCommander.h"
#include "Source/Game/races/VivernBoss.h"
#include "Source/Game/render/AnimationEntity.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "core/FileUtils.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"

#include <vector>

// The camp's life from template to ruin: SetItem takes its health from the template, Update and
// Draw keep its look and its fire in step with the band's loot and the water, and ApplyDamage
// counts the blows. OnCrash spills the goods through DropGoods and leaves a marker with the goblin
// commander. The camp owns none of the loot: it reads the commander's list both for its look and
// for the drops. The fire is one effect handle, m_fireEffect, where -1 means that nothing burns.
REGISTER_GAME_OBJECT(GoblinsCampEntity)

namespace
{
const HashString kHealthKey("healt");
const HashString kFireKey("fire");
constexpr int32_t kFireLayerAbove = 1;
} // namespace

GoblinsCampEntity::~GoblinsCampEntity() { StopFire(); }

// Can be called at any time, also twice: a handle of -1 is skipped. The handle is dropped even
// when the effect system is already gone, so no later call uses a stale one.
void GoblinsCampEntity::StopFire()
{
    if (m_fireEffect != -1)
        if (Effecter* effects = Effecter::InstanceIfExists())
            effects->Stop(m_fireEffect);
    m_fireEffect = -1;
}

void GoblinsCampEntity::SetItem(Item* item)
{
    BattleEntity::SetItem(item);
    const float health = item ? item->properties.GetFloat(Prop_healt, 0.0f, kDefaultHealth) : kDefaultHealth;
    SetHealth(health);
    SetMaxHealth(health);
}

vec2i GoblinsCampEntity::GetTargetSize() const
{
    const Item* item = GetItem();
    return item ? vec2i(static_cast<int32_t>(item->size.x), 60) : vec2i(60, 60);
}

void GoblinsCampEntity::Update(float dt)
{
    BattleEntity::Update(dt);
    UpdateMissileHits();
    const auto loot = static_cast<int32_t>(GoblinCommander::Instance()->GetLoot().size());
    // The shown count starts at -1, so the first frame differs even with no loot. The layers are
    // touched only when the count changes and is above 0; a change to 0 is recorded without
    // altering the look.
    if (loot != m_shownLootCount)
    {
        m_shownLootCount = loot;
        if (loot > 0)
            if (AnimationEntity* look = GetFrameAnimation())
            {
                look->SetLayerVisible(HashString("full"), true);
                look->SetLayerVisible(HashString("empty"), false);
                look->SetLayerVisible(HashString("goblin"), false);
            }
    }
}

bool GoblinsCampEntity::Draw(const vec2f& offset)
{
    const bool drawn = BattleEntity::Draw(offset);
    const World* world = CurrentWorld;
    const vec2i cell = GetCellPos();
    const int32_t water = world ? Water::GetWaterLevel(*world, CellPos{cell.x, cell.y}) : 0;
    Effecter* effects = Effecter::InstanceIfExists();
    const Item* item = GetItem();
    // Water levels are whole numbers, so "below 2" here and "above 1" in the other branch meet
    // without a gap: level 1 lights the fire, level 2 puts it out. Without a world the level
    // counts as 0. A template without a "fire" effect leaves the handle at -1, and this branch
    // runs again at the next drawing.
    if (m_fireEffect == -1 && water < 2 && effects && item)
    {
        vec2f bone(0.0f, 0.0f);
        if (SpineAniWrapper* skeleton = GetSkeleton())
        {
            // An update of zero time, so that the bone is read from a current pose without moving
            // the animation on.
            if (SpineAnimationEntity* instance = skeleton->GetInstance())
                instance->Update(0.0f, true);
            bone = skeleton->GetBonePosition("fire", 1, 1.0f);
        }
        const IGameWorld* cells = IGameWorld::Of(world);
        const float half = cells ? static_cast<float>(cells->GetCellSize()) * 0.5f : 0.0f;
        const vec2f at(GetTransform()->GetPosition().x + bone.x, GetTransform()->GetPosition().y + bone.y + half);
        if (const String* fire = item->params.Find(kFireKey); fire && !fire->empty())
            m_fireEffect = effects->Play(fire->c_str(), &at, true, true, 0.0f, GetDrawLayer() + kFireLayerAbove, 0.0f,
                                         true, true, 0.0f, 0.0f);
    }
    else if (m_fireEffect != -1 && water > 1)
        StopFire();
    // A fire lit a few lines above is drawn in the same call already.
    if (m_fireEffect != -1 && effects)
        effects->DrawEffect(m_fireEffect);
    return drawn;
}

void GoblinsCampEntity::ApplyDamage(IEnemyBase* attacker, float amount, int32_t kind)
{
    BattleEntity::ApplyDamage(attacker, amount, kind);
    const HashString name(kAttackCount);
    // The count lies on the blackboard under one name, so all camps add to the same number. It is
    // read before this hit is added: a stored 5 means that this is the sixth hit. The next hit
    // finds 6, so the warning is not repeated as the count climbs, and a sixth hit that falls
    // while the boss is disabled passes without one.
    const int32_t hits = Blackboard::GetValue(name).AsInt(0);
    if (hits == 5)
    {
        const MonstersManager* creatures = MonstersManager::InstanceIfExists();
        const MonstersWaves::Services& hooks = MonstersWaves::GetServices();
        if (creatures && creatures->IsCreatureEnabled(HashString(VivernBoss::kKind)) && hooks.showTutorial)
            hooks.showTutorial(kWarningTutorial);
    }
    Blackboard::SetValue(name, SimpleVariant(hits + 1));
}

// Drops wood, then the band's loot, then random goods, all in the one cell. Without the drop hook
// nothing falls at all.
void GoblinsCampEntity::DropGoods(const vec2i& cell)
{
    const FrostlingWorld& drops = FrostlingWorld::Get();
    if (!drops.dropAtCell)
        return;
    const IGameWorld* world = IGameWorld::Of(CurrentWorld);
    // Without a world the index is -1; the drop depends on the resource lookup below finding
    // something.
    const int32_t wood = world ? world->FindResourceIndex(HashString("wood")) : -1;
    if (VoduvResource::Get(wood))
        drops.dropAtCell(cell, wood);
    // The loot stays the commander's: a later camp gives it up again.
    for (int32_t resource : GoblinCommander::Instance()->GetLoot())
        if (VoduvResource::Get(resource))
            drops.dropAtCell(cell, resource);
    const int32_t count = Reciper::GetRecipeCount();
    std::vector<int32_t> candidates;
    for (int32_t i = 0; i < count; ++i)
    {
        const Recipe* recipe = Reciper::GetRecipe(i);
        if (recipe && !recipe->searchGroup.Text().empty() && VoduvResource::Get(recipe->product) && recipe->allowed &&
            recipe->enabled && recipe->allowedInData)
            candidates.push_back(i);
    }
    int32_t dropped = 0;
    while (!candidates.empty() && dropped < kMaxGoods)
    {
        // The list is not empty here, so the range of the random pick is at least 1.
        const auto pick = static_cast<size_t>(Random::Int(static_cast<int32_t>(candidates.size())));
        const int32_t index = candidates[pick];
        // Drawn without putting back, so no recipe comes up twice: from recipes 3, 7 and 9, pick 1
        // takes 7 and leaves 3 and 9. Two recipes with the same product can still drop it twice.
        candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(pick));
        const Recipe* recipe = Reciper::GetRecipe(index);
        if (!recipe)
            break;
        const int32_t product = recipe->product;
        // Ends the whole draw instead of moving on to another candidate, so fewer than kMaxGoods
        // may fall.
        if (VoduvResource::HasProperty(product, Prop_no_shop))
            break;
        drops.dropAtCell(cell, product);
        ++dropped;
    }
}

bool GoblinsCampEntity::OnCrash()
{
    // A replica's drops come from the machine that owns the camp; dropping here too would double
    // them.
    if (!IsReplica())
    {
        VivernBoss::OnGoblinsCampDestroyed();
        DropGoods(GetCellPos());
    }
    StopFire();
    // Set on replicas as well. The marker belongs to the commander's parameters, so it outlives
    // this camp and is saved with the raids' block.
    GoblinCommander::Params().campMarker = 5.0f;
    return true;
}

void GoblinsCampEntity::SaveState(IByteStream& stream)
{
    FileUtils::WriteInt(stream, m_savedValue);
    BattleEntity::SaveState(stream);
}

bool GoblinsCampEntity::LoadState(IByteStream& stream)
{
    const int version = FileUtils::GetLoadVersion();
    // Older files lack the value: nothing is read, and the member stays as it was, 1 on a new
    // camp.
    if (version >= SaveVersion::kGoblinsCampSavedValue && !FileUtils::ReadInt(stream, m_savedValue))
        return false;
    if (!LoadBattleRecord(stream, SaveVersion::kGoblinsCampBattleState))
        return false;
    // After the record, so that the template has the last word on the maximum; the current health
    // is not touched here.
    SetMaxHealth(GetParam(kHealthKey, kDefaultHealth));
    return true;
}
