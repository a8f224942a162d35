// The dwarf's skill operations: skill values with their bonuses, growth by work, and what a
// raised skill tells the host, the statistics and the achievements.
#include "Source/Game/dwarves/ISkillChanger.h"
#include "Source/Game/dwarves/IWorkerTexts.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/BaseIdentifierItem.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/world/AffectBlock.h"
#include "Source/Game/world/BlockType.h"
#include "core/FileUtils.h"
#include "core/HashString.h"
#include "core/PropertyEnum.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
constexpr uint8_t kSkillsMessage = 76;
constexpr size_t kSkillsMessageSize = 33;
constexpr size_t kSentSkills = 3;
// Growth by work: the share of the distance to the cap that one unit of work covers.
constexpr float kGrowthFactor = 0.002f;
const Color4i kGainColour(0, 255, 0, 255);

// The battle skills whose mastery counts towards the statistic.
bool IsBattleSkill(int32_t id) { return id == Prop_swordsman || id == Prop_archer || id == Prop_mage; }

// The bonus of a definition whose "skill" list names the id: its "skill_value" relative to base.
float ListedBonus(const Properties& properties, int32_t id, float base)
{
    const std::vector<PropertyEnum>& listed = properties.FindValue(Prop_skill).props;
    if (std::find(listed.begin(), listed.end(), static_cast<PropertyEnum>(id)) == listed.end())
        return 0.0f;
    return properties.GetFloat(Prop_skill_value, base, 0.0f);
}

// The skill changers of the object's behaviours in order, then of its children, depth first.
void CollectSkillChangers(const GameObject* object, std::vector<const ISkillChanger*>& out)
{
    for (const GameBehaviour* behaviour : object->GetBehaviours())
        if (const auto* changer = dynamic_cast<const ISkillChanger*>(behaviour))
            out.push_back(changer);
    for (const Transform* child : object->GetTransform()->GetChildren())
        if (child->GetOwner())
            CollectSkillChangers(child->GetOwner(), out);
}
} // namespace

// The stored value of the skill id cut to a whole number, plus the bonuses of equipped items
// and of the world's affecting blocks that list the skill (their "skill_value" relative to
// the whole value), plus the skill changers on the dwarf and below it (their factor times
// the whole value); may exceed the cap. 0 without the skill.
float Worker::GetSkillValue(int32_t id) const
{
    const SkillEntry* entry = m_skills.FindByFlag(id);
    if (!entry)
        return 0.0f;
    const float base = std::trunc(entry->value.Get());
    float result = base;
    for (int32_t slot = 0; slot < kSlotCount; ++slot)
        if (const VoduvResource* item = VoduvResource::Get(GetSlotItem(slot));
            item && item->properties.HasFlag(Prop_skill))
            result += ListedBonus(item->properties, id, base);
    if (const IGameWorld* world = IGameWorld::Of(GetWorld() ? GetWorld() : CurrentWorld))
        for (const AffectBlock* block : AffectBlock::GetList())
            if (const BlockType* type = world->GetBlockType(block->GetBlockType()))
                result += ListedBonus(type->properties, id, base);
    std::vector<const ISkillChanger*> changers;
    CollectSkillChangers(this, changers);
    for (const ISkillChanger* changer : changers)
        result += changer->GetValue(id) * base;
    return result;
}

// The skill's parameter times its value / 100; 0 when no definition of the dwarf's skills has
// a non-zero parameter for the id.
float Worker::GetSkillEfficiency(int32_t id) const { return m_skills.GetParam(id) * GetSkillValue(id) / 100.0f; }

// Growth by work, nothing on a biome level or without the skill: the value moves
// 0.2 % * amount of its distance towards the cap. A whole-point gain shows "<title> +<gain>"
// in green over the dwarf, sends the skills and runs the statistic and achievement checks.
void Worker::GrowSkill(int32_t id, float amount)
{
    SkillEntry* entry = m_skills.FindByFlag(id);
    if (GameSession::IsBiome() || !entry)
        return;
    const float cap = Skills::GetCap();
    const float old = entry->value.Get();
    const float grown = old + (cap - old) * kGrowthFactor * amount;
    entry->value.Set(grown > cap ? cap : grown);
    const auto gain = static_cast<int32_t>(std::trunc(entry->value.Get()) - std::trunc(old));
    if (gain > 0)
    {
        if (IWorkerTexts* texts = IWorkerTexts::Get())
        {
            std::u16string text = entry->definition->title;
            text += u" +";
            for (char digit : std::to_string(gain))
                text += static_cast<char16_t>(digit);
            m_floatingText = texts->ShowRisingText(GetPosition(), text, kGainColour);
        }
        SendSkills();
        CheckSkillRewards(id);
    }
    // A stint at a training device ends after the whole points its template grants ("count",
    // 1 by default), or once the skill has reached the cap.
    IEnemyBase* target = GetAttackTarget();
    if (!target || !target->IsType(kTypeTrainingDevice))
        return;
    const auto* device = dynamic_cast<const ItemEntity*>(target);
    const Item* stint = device ? device->GetItem() : nullptr;
    if (gain > 0 && stint)
    {
        ++m_frame.trainingCounter;
        if (stint->properties.GetFloat(static_cast<PropertyEnum>(Prop_count), 0.0f, 1.0f) <=
            static_cast<float>(m_frame.trainingCounter))
            AbortTask();
    }
    else if (entry->value.Get() >= cap)
        AbortTask();
}

// After a skill book: sends the skills, then the statistic and achievement checks.
void Worker::OnSkillRaised(int32_t id)
{
    SendSkills();
    CheckSkillRewards(id);
}

void Worker::CheckSkillRewards(int32_t id)
{
    const std::vector<SkillEntry>& entries = m_skills.GetEntries();
    // The statistic counts a battle skill mastered in a networked game as the dwarf's only
    // mastered skill.
    if (NetworkHelper::HlkClientExists() && !IsRemoteReplica() && IsBattleSkill(id))
    {
        int32_t mastered = 0;
        bool other = false;
        for (const SkillEntry& entry : entries)
        {
            if (entry.definition->id == id)
                mastered = static_cast<int32_t>(std::trunc(entry.value.Get()));
            else if (entry.value.Get() >= Skills::kMastered)
                other = true;
        }
        if (!other && mastered > 99)
            StoreAchievements::AddStat(StoreAchievements::kStatGnomeKhird, "stat_ach_gnome_khird", 1);
    }
    if (entries.size() == 3 && std::all_of(entries.begin(), entries.end(), [](const SkillEntry& entry) {
            return entry.value.Get() >= Skills::kMastered;
        }))
        StoreAchievements::SetAchievement("ACH_ALL_SKILLS");
}

// Message 76 to the host with the first three skills (name hashes, then values; zeros for
// missing ones); only in a running client of the second network layer, for a dwarf of this
// machine.
void Worker::SendSkills()
{
    if (!NetworkHelper::HlkClientExists() || !NetworkHelper::IsHlkGameRunning() || IsRemoteReplica())
        return;
    std::array<uint8_t, kSkillsMessageSize> message{};
    message[0] = kSkillsMessage;
    const BaseIdentifierItem* identity = GetIdentity();
    const uint64_t id = identity ? identity->GetIdentifier() : 0;
    FileUtils::Detail::Put32(&message[1], static_cast<uint32_t>(id));
    FileUtils::Detail::Put32(&message[5], static_cast<uint32_t>(id >> 32));
    const std::vector<SkillEntry>& entries = m_skills.GetEntries();
    for (size_t i = 0; i < kSentSkills && i < entries.size(); ++i)
    {
        FileUtils::Detail::Put32(&message[9 + 4 * i], HashName(entries[i].definition->name));
        FileUtils::Detail::Put32(&message[21 + 4 * i], std::bit_cast<uint32_t>(entries[i].value.Get()));
    }
    NetworkHelper::SendMessage(message.data(), message.size(), true);
}
