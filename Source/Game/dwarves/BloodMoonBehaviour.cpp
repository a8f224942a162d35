// The blood moon's nights.
#include "Source/Game/dwarves/BloodMoonBehaviour.h"

#include "Source/Game/ai/Blackboard.h"
#include "Source/Game/dwarves/CharLevels.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "core/Container.h"
#include "core/FileUtils.h"
#include "core/GlobalEvents.h"
#include "core/Random.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// Counts sunsets towards a drawn target and switches a blackboard value on when the target is met.
// Awake reads the settings and draws the first target, Start hooks up the two events, and from
// then on OnSunset and OnDay do the work. A saved state has to be loaded after Awake, because
// Awake draws a new target over the one held.
REGISTER_GAME_BEHAVIOUR(BloodMoonBehaviour)

namespace
{
constexpr const char* kBloodMoonValue = "bloodmoon_active";

// Halves round upwards: 2.5 becomes 3 and -2.5 becomes -2. The clamp keeps the value within what
// the integer cast can hold.
int32_t Rounded(float value) { return static_cast<int32_t>(std::floor(std::clamp(value, -1.0e9f, 1.0e9f) + 0.5f)); }
} // namespace

BloodMoonBehaviour::BloodMoonBehaviour() { SetSaveable(true); }

BloodMoonBehaviour::~BloodMoonBehaviour() { RemoveGlobalEventListeners(this); }

void BloodMoonBehaviour::Awake()
{
    const String& start = GetParam(HashString("start_level"));
    const int32_t level =
        static_cast<int32_t>(std::clamp(std::strtol(start.c_str(), nullptr, 10), -1000000L, 1000000L));
    // A setting that reads 0 counts as absent.
    m_startLevel = level != 0 ? level : kDefaultStartLevel;
    const vec2f period = GetParam(HashString("period")).ToVec2f(',', vec2f(0.0f, 0.0f));
    m_periodMin = Rounded(period.x);
    m_periodMax = Rounded(period.y);
    m_target = Random::Range(m_periodMin, m_periodMax);
}

void BloodMoonBehaviour::Start()
{
    AddGlobalEventListener(
        HashString("SunsetNightHasCome"),
        GlobalEventListener{new Container<BloodMoonBehaviour, void()>(this, &BloodMoonBehaviour::OnSunset), this});
    AddGlobalEventListener(
        HashString("DayHasCome"),
        GlobalEventListener{new Container<BloodMoonBehaviour, void()>(this, &BloodMoonBehaviour::OnDay), this});
}

void BloodMoonBehaviour::Update(float) { Behaviour::Debugger::Clear(); }

void BloodMoonBehaviour::OnSunset()
{
    const CharLevels* levels = CharLevels::InstanceIfExists();
    // Sunsets below the start level are not counted, so the wait begins only once the level is
    // reached.
    if (!levels || levels->GetLevel() < m_startLevel)
        return;
    ++m_count;
    // With a target of 3 the first two sunsets return here and the third raises the moon.
    if (m_count < m_target)
        return;
    m_count = 0;
    m_target = Random::Range(m_periodMin, m_periodMax);
    Blackboard::SetValue(HashString(kBloodMoonValue), SimpleVariant(true));
}

void BloodMoonBehaviour::OnDay() { Blackboard::SetValue(HashString(kBloodMoonValue), SimpleVariant(false)); }

void BloodMoonBehaviour::SaveState(IByteStream& stream)
{
    FileUtils::WriteInt(stream, m_count);
    FileUtils::WriteInt(stream, m_target);
}

bool BloodMoonBehaviour::LoadState(IByteStream& stream)
{
    int32_t count = 0, target = 0;
    // Both numbers go into locals first, so a short record leaves the count and target as they
    // were.
    if (!FileUtils::ReadInt(stream, count) || !FileUtils::ReadInt(stream, target))
        return false;
    m_count = count;
    m_target = target;
    return true;
}
