// Training: the battle skill the weapon in hand trains, the choice of a free training device by
// distance and efficiency, and the start of the training fight with its four refusals.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/dwarves/DwarfNotices.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/IGameWorld.h"
#include "core/GlobalEvents.h"
#include "core/HashString.h"
#include "core/IArguments.h"
#include "core/Utf8.h"
#include "framework/engLocal.h"

#include <limits>

namespace
{
constexpr float kTrainingHintSeconds = 3.0f;

} // namespace

// Training. The battle skills, and the skill the weapon in the weapon
// slot trains: 0 without a weapon or for a staff that shoots no missile, "mage" for a staff
// that does, "archer" for any other missile weapon, "swordsman" otherwise.
int32_t Worker::TrainingSkillOfWeapon(int32_t resource)
{
    const IGameWorld* world = IGameWorld::Of(CurrentWorld);
    // A negative index is never looked up; it ends like an unknown resource, with 0.
    const VoduvResource* weapon = world && resource >= 0 ? world->GetResource(resource) : nullptr;
    if (!weapon)
        return 0;
    const bool missile = weapon->HasProperty(Prop_missile);
    // The staff is tested before the plain missile case, because a staff that shoots would
    // otherwise count as an archer's weapon.
    if (weapon->HasProperty(Prop_magic_staff))
        return missile ? Prop_mage : 0;
    return missile ? Prop_archer : Prop_swordsman;
}

// Builds a fresh list on each call through the registered lister. Without a lister the list is
// empty, and GoTrain then reports that there is no training place.
std::vector<Worker::TrainingDevice> Worker::ListTrainingDevices()
{
    std::vector<TrainingDevice> devices;
    if (s_trainingDevices)
        s_trainingDevices(devices);
    return devices;
}

// Scans the whole list and keeps the device with the lowest score; null when no device of the
// skill is usable and free.
IEnemyBase* Worker::FindTrainingDevice(int32_t skill, int32_t x, int32_t y, const Worker* dwarf)
{
    const AIManager* manager = AIManager::InstanceIfExists();
    IEnemyBase* best = nullptr;
    int64_t bestScore = std::numeric_limits<int64_t>::max();
    for (const TrainingDevice& device : ListTrainingDevices())
    {
        if (!device.device || !device.active || device.broken || device.skill != skill)
            continue;
        // A device is taken while another dwarf has it as attack target. The asking dwarf is
        // skipped, so its own current device stays eligible.
        bool taken = false;
        if (manager)
            for (const Worker* other : manager->GetWorkers())
                if (other && other != dwarf && other->GetAttackTarget() == device.device)
                    taken = true;
        if (taken)
            continue;
        // Widened to 64 bits before subtracting, so the squares below are not computed in 32 bits.
        const int64_t dx = static_cast<int64_t>(device.cell.x) - x;
        const int64_t dy = static_cast<int64_t>(device.cell.y) - y;
        // Squared distance in cells less 30 per point of efficiency, lowest wins: 6 cells away at
        // efficiency 1 gives 36 - 30 = 6 and beats 3 cells away at efficiency 0, which gives 9.
        const int64_t score = static_cast<int64_t>(static_cast<double>(dx * dx + dy * dy) -
                                                   30.0 * static_cast<double>(device.efficiency));
        // Strictly less, so on equal scores the device listed first stays.
        if (score < bestScore)
        {
            bestScore = score;
            best = device.device;
        }
    }
    return best;
}

void Worker::ReportTraining(const char* key, bool showHint, bool notify)
{
    if (!showHint && !notify)
        return;
    const std::u16string text = engLocal::Instance()->Localize(key);
    if (showHint)
    {
        const int32_t hint =
            DwarfNotices::AddBubble(String("Speech"), WideToUtf8(text), GetExactPosition(), kTrainingHintSeconds);
        // The record holds a single bubble, so the previous one is removed before its index is
        // overwritten.
        DwarfNotices::RemoveBubble(m_record.speechBubble);
        m_record.speechBubble = hint;
    }
    if (notify)
        SendGlobalEvent(EventName("ShowUIMessage"), Arguments1<std::u16string>(text));
}

void Worker::GoTrain(bool showHint, bool notify)
{
    if (IsSteered())
        return;
    if (!m_skills.FindByFlag(Prop_swordsman) && !m_skills.FindByFlag(Prop_archer) && !m_skills.FindByFlag(Prop_mage))
    {
        ReportTraining("SpeechNoBattleSkill", showHint, notify);
        return;
    }
    const int32_t skill = TrainingSkillOfWeapon(m_record.slotItems[kWeaponSlot]);
    // Skill 0 is not looked up, so an unsuitable weapon and a weapon whose skill the dwarf lacks
    // end in the same message.
    const SkillEntry* entry = skill != 0 ? m_skills.FindByFlag(skill) : nullptr;
    if (!entry)
    {
        ReportTraining("SpeechNoCompatibleWeapon", showHint, notify);
        return;
    }
    // A skill at the cap ends the order without a message, whatever the flags.
    if (entry->value.Get() >= Skills::GetCap())
        return;
    // Inactive, broken and taken devices count here too, which separates having no training place
    // from having none free.
    bool anyDevice = false;
    for (const TrainingDevice& device : ListTrainingDevices())
        if (device.skill == skill)
            anyDevice = true;
    if (!anyDevice)
    {
        ReportTraining("SpeechNoTrainingPlace", showHint, notify);
        return;
    }
    const vec2i at = GetOccupiedCell();
    IEnemyBase* device = FindTrainingDevice(skill, at.x, at.y, this);
    if (!device)
    {
        ReportTraining("SpeechNoEmpyTreiningDevice", showHint, notify);
        return;
    }
    SetKeepTraining(true);
    m_frame.trainingCounter = 0;
    // The target is set before EngageTarget, which gets no device passed; it also marks the device
    // as taken in other dwarves' searches.
    SetAttackTarget(device);
    EngageTarget();
}
