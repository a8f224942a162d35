// The colony's levels: the tables, experience for events, level-ups, the HUD, the message to the
// server and the saved record.
#include "Source/Game/dwarves/CharLevels.h"

#include "Source/Game/dwarves/DwarfSpawner.h"
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/items/Reciper.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/saves/GameSaveHeader.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/world/IColonyExperience.h"
#include "Source/Game/world/LevelConfig.h"
#include "core/Container.h"
#include "core/DataFileReport.h"
#include "core/FileUtils.h"
#include "core/GlobalEvents.h"
#include "core/TextFields.h"
#include "core/TextLines.h"
#include "core/XmlParam.h"
#include "framework/FileUtilsFiles.h"
#include "framework/engCallMethodTimer.h"
#include "framework/engFileSys.h"
#include "framework/engTimerManager.h"
#include "framework/engXml.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Keeps the colony's level and experience and turns named events into points. Load fills the
// tables; AddExperience looks a command up in them and hands the sum to AddPoints, which raises
// the level, runs LevelGained for each level passed, queues one window and updates the HUD.
// m_dirty carries the change to the five-second tick, which on a client sends both totals. While
// m_applyingPeer is set, a client adds no points. Saved flags are matched to rules by position, so
// the tables must be loaded before LoadState runs.
const HashString kLevelUpTimer("levelUp_d");

bool LevelsOnHlkClient() { return NetworkHelper::HlkClientExists(); }

bool LevelsOnBiome()
{
    const LevelConfig* level = LevelConfig::InstanceIfExists();
    // A presence key: the level description's element marks the level whatever its value.
    return (level && level->Has("params/isBiome")) || GameSession::IsBiome();
}

// The game mode of the save header: 0 normal, 1 permanent death.
int32_t LevelsGameMode()
{
    const LevelConfig* level = LevelConfig::InstanceIfExists();
    const GameSaveHeader* header = level ? level->GetHeader() : nullptr;
    return header ? header->secondValue : 0;
}

// The kind of game from the save header, compared with the RecipeServices modes in LevelGained; 0
// when there is no level or no header.
int32_t LevelsTechMode()
{
    const LevelConfig* level = LevelConfig::InstanceIfExists();
    const GameSaveHeader* header = level ? level->GetHeader() : nullptr;
    return header ? header->gameKind : 0;
}

// The leading decimal digits of a part (a sign allowed); nullopt-like false when there are none.
bool LevelsLeadingInt(std::string_view part, int32_t& out)
{
    size_t i = 0;
    bool negative = false;
    if (i < part.size() && (part[i] == '-' || part[i] == '+'))
        negative = part[i++] == '-';
    const size_t digitsStart = i;
    int64_t value = 0;
    // The value stops growing at 2147483648, one above the largest int32, so a long run of digits
    // cannot overflow and "-2147483648" still comes out exactly. The clamp below brings the
    // positive case down to 2147483647.
    for (; i < part.size() && part[i] >= '0' && part[i] <= '9'; ++i)
        value = std::min<int64_t>(value * 10 + (part[i] - '0'), int64_t{INT32_MAX} + 1);
    // A part without digits still counts as read and gives 0, so in ParseLevelRows it overwrites
    // the value carried over from the row before.
    if (i == digitsStart)
    {
        out = 0;
        return true;
    }
    value = negative ? -value : value;
    out = static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
    return true;
}

// f written as a whole number when it is whole, else as a decimal.
std::string LevelsNumberText(float f)
{
    // 30.0 becomes "30" and 12.5 goes on to "%g" as "12.5". Infinities, NaN and values from 1e9 up
    // take that second way too, which keeps the integer cast in range.
    if (std::isfinite(f) && f == std::floor(f) && std::fabs(f) < 1e9f)
        return std::to_string(static_cast<int64_t>(f));
    char text[64];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(f));
    return text;
}

// The characters the kept message text has room for from the program's start: either pattern
// with the longest number.
constexpr size_t kLevelsTextRoom = 64;

std::string LevelsTextWithRoom()
{
    std::string text;
    text.reserve(kLevelsTextRoom);
    return text;
}
std::string s_levelsText = LevelsTextWithRoom();

// The pattern with its "%1" replaced by the value, written into a text kept for the next message:
// every dug block reports its experience, so the message is made again and again.
const std::string& LevelsReplace1(const char* pattern, const std::string& value)
{
    s_levelsText.assign(pattern);
    const size_t at = s_levelsText.find("%1");
    if (at != std::string::npos)
        s_levelsText.replace(at, 2, value);
    // The result refers to the shared text, so it holds only until the next call and must be used
    // or copied before then.
    return s_levelsText;
}

// The world's reports of the colony's building and digging.
class ColonyExperience final : public IColonyExperience
{
public:
    void AddExperience(const char* command, int32_t value, float factor) override
    {
        // Reports that arrive while no CharLevels exists are dropped.
        if (CharLevels* levels = CharLevels::InstanceIfExists())
            levels->AddExperience(command ? command : "", value, factor);
    }
};
ColonyExperience s_colonyExperience;
// The comma expression installs the reporter during static initialisation and yields true for the
// constant. It stands after s_colonyExperience because objects in one source file are initialised
// in the order of their definitions.
const bool kColonyExperienceInstalled = (IColonyExperience::Install(&s_colonyExperience), true);

void LevelsMessage(const std::string& text)
{
    if (ICharLevelsHost* host = ICharLevelsHost::Get())
        host->AddMessage(text);
}
} // namespace

CharLevels::CharLevels()
{
    (void)kColonyExperienceInstalled;
    Load();
    AddGlobalEventListener(
        HashString("FiveSecondsTicker"),
        GlobalEventListener{new Container<CharLevels, void()>(this, &CharLevels::OnFiveSecondsTick), this});
}

CharLevels::~CharLevels()
{
    RemoveGlobalEventListeners(this);
    // The timer calls back into this object, so it must not outlive it. With no window pending,
    // OnLevelUpTimer has already removed it.
    if (m_pendingWindow != 0)
        engTimerManager::Instance()->Remove(kLevelUpTimer);
}

std::vector<CharLevels::LevelRow> CharLevels::ParseLevelRows(std::string_view text, std::string_view file)
{
    std::vector<LevelRow> rows;
    DataFileReport report(file);
    bool numbered = false;
    LevelRow previous;
    TextLines lines(text);
    std::string_view line;
    while (lines.Next(line))
    {
        // Each row starts as a copy of the one before, so fields left out at the end of a line
        // carry on. After "1 100 2" a line "2 250" gives first 2, threshold 250 and multiplier 2.
        LevelRow row = previous;
        int32_t* fields[3] = {&row.first, &row.threshold, &row.multiplier};
        size_t field = 0, start = 0;
        bool whole = true;
        while (field < 3 && start <= line.size())
        {
            size_t end = line.find(' ', start);
            if (end == std::string_view::npos)
                end = line.size();
            // Two spaces in a row give an empty part, which is passed over without using up a
            // field.
            if (end > start)
            {
                const std::string_view part = line.substr(start, end - start);
                LevelsLeadingInt(part, *fields[field++]);
                whole = whole && IsBareField(part) && IsNumberField(part, true);
                numbered = numbered || IsNumberField(part, true);
            }
            start = end + 1;
        }
        // The report does not drop the line: the row is still added, so the rows after it keep
        // their index and with it their level.
        if (!whole)
            report.Skip(lines.LineNumber(), "whole numbers separated by single spaces: first threshold multiplier");
        rows.push_back(row);
        previous = row;
    }
    report.Finish(numbered ? "" : "level");
    return rows;
}

void CharLevels::ParseRules(engXml& document, std::vector<ExperienceRule>& rules,
                            std::vector<AchievementRule>& achievements)
{
    const TiXmlDocument& doc = document.GetDocument();
    // Each path's first element and every sibling element after it, whatever its name.
    // The paths start at the document's top, or below its root element when the two tables are
    // wrapped in one.
    const auto first = [&doc](const char* top, const char* child) -> const TiXmlElement* {
        const TiXmlElement* parent = doc.FirstChildElement(top);
        if (!parent && doc.RootElement())
            parent = doc.RootElement()->FirstChildElement(top);
        return parent ? parent->FirstChildElement(child) : nullptr;
    };
    for (const TiXmlElement* e = first("experience", "exp"); e; e = e->NextSiblingElement())
    {
        ExperienceRule rule;
        rule.command = XmlParam::GetString(e, "cmd", String()).c_str();
        rule.first = XmlParam::GetInt(e, "first", 0);
        // A missing "value" gives 0, so such a rule pays only the first time its command comes.
        rule.value = XmlParam::GetInt(e, "value", 0);
        rules.push_back(std::move(rule));
    }
    for (const TiXmlElement* e = first("achievements", "achi"); e; e = e->NextSiblingElement())
    {
        AchievementRule rule;
        rule.command = XmlParam::GetString(e, "cmd", String()).c_str();
        // The bonus is read from the attribute "first", the same name that holds the first-time
        // experience in the other table.
        rule.bonus = XmlParam::GetInt(e, "first", 0);
        rule.count = XmlParam::GetInt(e, "count", 0);
        achievements.push_back(std::move(rule));
    }
}

void CharLevels::Load()
{
    // Emptied first, so that loading again replaces the tables instead of adding to them. Rules
    // read anew also start with fresh first-time flags and counters.
    m_rows.clear();
    m_rules.clear();
    m_achievements.clear();
    // A missing file leaves the table empty without a word; an empty one is told.
    const String levels = FileUtils::ReadTextFile(kLevelsFile);
    if (!levels.empty() || engFileSys::Instance()->IsFileExist(std::string(kLevelsFile)))
        m_rows = ParseLevelRows(std::string_view(levels.c_str()));
    engXml document;
    if (document.LoadFile(kRulesFile))
        ParseRules(document, m_rules, m_achievements);
}

void CharLevels::AddExperience(const std::string& command, int32_t value, float factor)
{
    // On a client, kills return before both tables, so they neither give experience nor advance an
    // achievement.
    if (LevelsOnHlkClient() && (command == "kill_monster" || command == "kill_animal"))
        return;
    int32_t e = 0;
    for (ExperienceRule& rule : m_rules)
        if (rule.command == command)
        {
            // The first rule with the command decides, and its first-time value is used up here
            // even if the factor then makes the gain 0. A command without a rule leaves e at 0 but
            // still reaches the achievements below.
            e = rule.firstTime ? rule.first : rule.value;
            rule.firstTime = false;
            break;
        }
    // Level 1 uses row 0. A level without a row gets the multiplier 1. With multiplier 2, factor
    // 1.5 and a rule worth 10 the gain is 30.
    const int64_t row = static_cast<int64_t>(m_level) - 1;
    const float k = row >= 0 && row < static_cast<int64_t>(m_rows.size())
                        ? static_cast<float>(m_rows[static_cast<size_t>(row)].multiplier)
                        : 1.0f;
    const float f = k * factor * static_cast<float>(e);
    if (f > 0.0f)
        LevelsMessage(LevelsReplace1("%1 experience obtained.", LevelsNumberText(f)));
    int64_t bonus = 0;
    for (AchievementRule& rule : m_achievements)
    {
        // The value must reach the rule's count, or be -1, which passes for any count.
        if (rule.done || rule.command != command || !(value >= rule.count || value == -1))
            continue;
        ++rule.counter;
        // The counter goes up by one per accepted call, whatever the value. Testing for equality
        // pays the bonus once, as later calls carry the counter past the count.
        if (rule.counter == rule.count)
            bonus += rule.bonus;
    }
    if (bonus > 0)
        LevelsMessage(LevelsReplace1("%1 experience for achievements.", std::to_string(bonus)));
    const double total = static_cast<double>(bonus) + static_cast<double>(f);
    // The sum is clamped as a double, which holds both int32 limits exactly, because casting a
    // value outside them is undefined. A total that is infinite or NaN is dropped.
    if (total != 0.0 && std::isfinite(total))
        AddPoints(static_cast<int32_t>(std::clamp(total, double{INT32_MIN}, double{INT32_MAX})));
}

void CharLevels::AddPoints(int32_t points)
{
    if (LevelsOnBiome())
        return;
    if (LevelsOnHlkClient())
    {
        if (m_applyingPeer)
            return;
        // A client gets half, rounded down but at least 1: 5 points become 2, and a single point
        // stays 1.
        points = std::max(points / 2, 1);
    }
    // The total saturates instead of wrapping.
    m_experience = static_cast<int32_t>(
        std::clamp(static_cast<int64_t>(m_experience) + points, int64_t{INT32_MIN}, int64_t{INT32_MAX}));
    const int32_t old = m_level;
    // Row m_level holds the threshold of the next level, since rows count from 0 and levels from
    // 1. With thresholds 0, 100 and 250, level 1 and 290 experience, the loop passes 100 to level
    // 2 and 250 to level 3, then stops because there is no row 3. One award can thus gain several
    // levels, and LevelGained runs for each in turn.
    while (m_level >= 0 && m_level < static_cast<int32_t>(m_rows.size()) &&
           m_experience >= m_rows[static_cast<size_t>(m_level)].threshold)
    {
        ++m_level;
        LevelGained(m_level);
    }
    DwarfSpawner::OnLevelChanged(old, m_level);
    // Set for every award, not just for a new level, so that the next tick also passes on plain
    // experience.
    m_dirty = true;
    if (m_level > old)
    {
        if (ICharLevelsHost* host = ICharLevelsHost::Get())
            host->OnLevelsGained(m_level);
        if (FastPanelDialog* hud = FastPanelDialog::Current())
            hud->UpdateLevelView(m_level, static_cast<float>(m_experience), false);
        QueueLevelUpWindow(m_level);
        // Technologies, recipes and the random recipe of a level wait for the recipe registry's
        // unlock events.
    }
    if (FastPanelDialog* hud = FastPanelDialog::Current())
    {
        // The HUD is told the points after a client's halving, so the gain shown matches what was
        // added.
        hud->AddExperienceGain(points);
        const Bar bar = GetBar();
        hud->SetExperienceBar(bar.experience, bar.end, bar.span);
    }
}

void CharLevels::LevelGained(int32_t level)
{
    if (LevelsTechMode() == RecipeServices::kTechTree || LevelsTechMode() == RecipeServices::kOpenedTechTree)
        if (Reciper* recipes = Reciper::InstanceIfExists())
            recipes->ExploreTechnology(level);
    if (level == 2)
        if (ICharLevelsHost* host = ICharLevelsHost::Get())
            host->ShowTutorial("level_up");
    if (level >= kHardcoreLevel && LevelsGameMode() == 1)
        StoreAchievements::SetAchievement("ACH_HARDCORE_GAME");
    // Both achievements test for "at least" because OnLevelUp can pass a high level without the
    // lower ones having come through here. They are therefore set again at each later level.
    if (level >= kHeadOfClanLevel)
        StoreAchievements::SetAchievement("ACH_HEAD_OF_CLAN");
}

void CharLevels::QueueLevelUpWindow(int32_t level)
{
    // The level-up window opens on a tick of its timer, once no other window is shown.
    m_pendingWindow = level;
    // A newer level overwrites a pending one, so after several levels at once a single window
    // opens, for the last of them.
    auto* timer = new engCallMethodTimer<CharLevels>(kLevelUpTimer, this, &CharLevels::OnLevelUpTimer);
    timer->Start(1.0f, 0, true);
    engTimerManager::Instance()->Add(timer);
}

// Gives the rewards, HUD view and window for a level reported from outside. It leaves m_level and
// m_experience alone; ApplyNetMessage is what takes those over.
bool CharLevels::OnLevelUp(int32_t level)
{
    // Level 1 is the start and is never gained. With 10 rows levels 2 to 11 pass, and with an
    // empty table there is no upper limit.
    if (level < 2 || (!m_rows.empty() && static_cast<int64_t>(level) > static_cast<int64_t>(m_rows.size()) + 1))
        return false;
    m_applyingPeer = true;
    LevelGained(level);
    if (ICharLevelsHost* host = ICharLevelsHost::Get())
        host->OnLevelsGained(level);
    if (FastPanelDialog* hud = FastPanelDialog::Current())
        hud->UpdateLevelView(level, static_cast<float>(m_experience), false);
    QueueLevelUpWindow(level);
    m_applyingPeer = false;
    return true;
}

void CharLevels::OnLevelUpTimer()
{
    if (m_pendingWindow == 0)
        return;
    ICharLevelsHost* host = ICharLevelsHost::Get();
    // The pending level and the timer stay in place here, so the window is tried again on a later
    // tick.
    if ((host && host->IsDialogShown()) || LevelsOnBiome())
        return;
    const int32_t level = m_pendingWindow;
    // Cleared before the window opens, so a level queued while it opens is not wiped out.
    m_pendingWindow = 0;
    engTimerManager::Instance()->Remove(kLevelUpTimer);
    if (host)
        host->OpenLevelUpWindow(level);
}

void CharLevels::Reset()
{
    m_level = 1;
    m_experience = 0;
    // The tables stay loaded; only their progress goes back, so first-time values and achievement
    // bonuses can be earned again.
    for (ExperienceRule& rule : m_rules)
        rule.firstTime = true;
    for (AchievementRule& rule : m_achievements)
    {
        rule.counter = 0;
        rule.done = false;
    }
    RefreshHud();
}

CharLevels::Bar CharLevels::GetBar() const
{
    Bar bar;
    bar.experience = m_experience;
    const int64_t count = static_cast<int64_t>(m_rows.size());
    // Beyond the last row there is no next threshold, so end and span both equal the experience.
    if (m_level < 0 || m_level >= count)
    {
        bar.end = bar.span = m_experience;
        return bar;
    }
    // The bar ends at the next level's threshold and spans the distance from the current level's.
    // With thresholds 0, 100 and 250, level 2 gives end 250 and span 150.
    bar.end = m_rows[static_cast<size_t>(m_level)].threshold;
    if (m_level - 1 < 0)
        bar.span = m_experience;
    else
        bar.span = static_cast<int32_t>(
            std::clamp(static_cast<int64_t>(bar.end) - m_rows[static_cast<size_t>(m_level - 1)].threshold,
                       int64_t{INT32_MIN}, int64_t{INT32_MAX}));
    return bar;
}

void CharLevels::RefreshHud()
{
    if (FastPanelDialog* hud = FastPanelDialog::Current())
    {
        hud->UpdateLevelView(m_level, static_cast<float>(m_experience));
        const Bar bar = GetBar();
        hud->SetExperienceBar(bar.experience, bar.end, bar.span);
    }
}

void CharLevels::OnFiveSecondsTick()
{
    if (!m_dirty)
        return;
    // Cleared whether or not anything is sent. All awards since the last tick share one message,
    // which is enough because it carries totals rather than gains.
    m_dirty = false;
    if (LevelsOnHlkClient() && !m_applyingPeer)
    {
        const std::vector<uint8_t> message = MakeNetMessage();
        NetworkHelper::SendMessage(message.data(), message.size(), true);
    }
}

std::vector<uint8_t> CharLevels::MakeNetMessage() const
{
    std::vector<uint8_t> bytes(kNetMessageBytes);
    bytes[0] = kNetMessage;
    for (int i = 0; i < 4; ++i)
    {
        // Lowest byte first, whatever the machine's own order: level 300 is written as 44, 1, 0,
        // 0. The cast to unsigned comes first so that the shift is well defined for negative
        // values too.
        bytes[static_cast<size_t>(1 + i)] = static_cast<uint8_t>(static_cast<uint32_t>(m_level) >> (8 * i));
        bytes[static_cast<size_t>(5 + i)] = static_cast<uint8_t>(static_cast<uint32_t>(m_experience) >> (8 * i));
    }
    return bytes;
}

bool CharLevels::ApplyNetMessage(const uint8_t* bytes, size_t size)
{
    // The size is compared before any byte is read, so the fixed offsets up to 8 below stay inside
    // the message.
    if (!bytes || size != kNetMessageBytes || bytes[0] != kNetMessage)
        return false;
    uint32_t level = 0, experience = 0;
    for (int i = 0; i < 4; ++i)
    {
        level |= static_cast<uint32_t>(bytes[1 + i]) << (8 * i);
        experience |= static_cast<uint32_t>(bytes[5 + i]) << (8 * i);
    }
    const int32_t newLevel = static_cast<int32_t>(level);
    const int32_t newExperience = static_cast<int32_t>(experience);
    const bool levelInRange =
        newLevel >= 1 && (m_rows.empty() || static_cast<int64_t>(newLevel) <= static_cast<int64_t>(m_rows.size()) + 1);
    // Numbers with the top bit set turn negative in the casts above and are refused here, before
    // any member changes.
    if (!levelInRange || newExperience < 0)
        return false;
    m_applyingPeer = true;
    m_level = newLevel;
    m_experience = newExperience;
    // Only the display follows: no rewards are given, and m_dirty is left alone, so taking over
    // the totals does not itself queue a message.
    RefreshHud();
    m_applyingPeer = false;
    return true;
}

bool CharLevels::SaveState(IByteStream& stream) const
{
    bool ok = FileUtils::WriteInt(stream, m_level);
    // The write stands left of "&& ok" so that it runs even after an earlier failure; the other
    // way round it would be skipped.
    ok = FileUtils::WriteInt(stream, m_experience) && ok;
    ok = FileUtils::WriteInt(stream, static_cast<int32_t>(m_rules.size())) && ok;
    for (const ExperienceRule& rule : m_rules)
        ok = FileUtils::WriteRaw8(stream, rule.firstTime ? 1 : 0) && ok;
    ok = FileUtils::WriteInt(stream, static_cast<int32_t>(m_achievements.size())) && ok;
    for (const AchievementRule& rule : m_achievements)
    {
        ok = FileUtils::WriteRaw8(stream, rule.done ? 1 : 0) && ok;
        ok = FileUtils::WriteInt(stream, rule.counter) && ok;
    }
    return FileUtils::WriteInt(stream, FileUtils::kEndMarker) && ok;
}

bool CharLevels::LoadState(IByteStream& stream)
{
    int32_t level = 0, experience = 0, n = 0, m = 0, end = 0;
    if (!FileUtils::ReadInt(stream, level) || !FileUtils::ReadInt(stream, experience) ||
        !FileUtils::ReadInt(stream, n) || n < 0 || !FileUtils::CountFits(stream, n, 1))
        return false;
    // Read whole before anything is applied, so that a bad record changes nothing.
    std::vector<uint8_t> flags(static_cast<size_t>(n));
    if (n > 0 && !stream.ReadBytes(flags.data(), n))
        return false;
    // Each goal takes 5 bytes, one for done and four for the counter. The count is checked before
    // the vector is sized by it.
    if (!FileUtils::ReadInt(stream, m) || m < 0 || !FileUtils::CountFits(stream, m, 5))
        return false;
    std::vector<std::pair<uint8_t, int32_t>> goals(static_cast<size_t>(m));
    for (auto& [done, counter] : goals)
        if (!FileUtils::ReadRaw8(stream, done) || !FileUtils::ReadInt(stream, counter))
            return false;
    if (!FileUtils::ReadInt(stream, end))
        return false;
    m_level = level;
    m_experience = experience;
    // The save's entries that match loaded rules are taken; the rest are skipped.
    for (size_t i = 0; i < flags.size() && i < m_rules.size(); ++i)
        m_rules[i].firstTime = flags[i] != 0;
    // Entries are matched by position and not by command, so reordering the rules file would hand
    // saved progress to other rules. Rules added at its end simply keep the state they have.
    for (size_t i = 0; i < goals.size() && i < m_achievements.size(); ++i)
    {
        m_achievements[i].done = goals[i].first != 0;
        m_achievements[i].counter = goals[i].second;
    }
    RefreshHud();
    return true;
}
