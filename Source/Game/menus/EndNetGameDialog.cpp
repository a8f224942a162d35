// The end-of-match statistics: the counting rows, the bar, the winner and the awards.
#include "Source/Game/menus/EndNetGameDialog.h"

#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/Lobby.h"
#include "Source/Game/net/MatchStatistics.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Source/Game/world/LevelConfig.h"
#include "Tarnex/portable/Portable.h"
#include "core/Random.h"
#include "framework/engDraw.h"
#include "framework/engTimer.h"
#include "framework/engTimerManager.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutAnimation.h"
#include "framework/layout/engLayoutBar.h"
#include "framework/layout/engLayoutImageHolder.h"
#include "framework/layout/engLayoutSpine.h"
#include "framework/layout/engLayoutText.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
// The timer is started under this name and the destructor removes it by the same name.
const HashString kStatsTimer("stats");
constexpr float kHalfPi = 1.5707964f;
const Color4i kWhite{255, 255, 255, 255};
const Color4i kYellow{255, 255, 0, 255};
// The portraits of the computer opponent by planet type.
constexpr std::pair<int32_t, const char*> kPortraits[] = {
    {5, "ava_elf"}, {6, "ava_lord"}, {7, "ava_orc"}, {8, "ava_beetle"}};

// Passes each timer tick on to the dialog. It holds a plain pointer, so it must not outlive the
// dialog.
class StatsTimer : public engTimer
{
public:
    explicit StatsTimer(EndNetGameDialog* dialog) : engTimer(kStatsTimer), m_dialog(dialog) {}
    void OnTimer() override { m_dialog->Tick(); }

private:
    EndNetGameDialog* m_dialog;
};

// Fades an element in from nothing. Callers set its alpha to 0 first, so that it does not flash at
// full strength before the animation takes over.
void StatsFade(engLayout* layout, engLayoutObject* object, float time)
{
    engLayoutAnimation animation;
    engLayoutAnimation::Value* fade = animation.AddTrack(engLayoutAnimation::kFade, "SineIn");
    fade->SetBegin(0.0f);
    fade->SetEnd(1.0f);
    fade->SetDelay(0.0f);
    fade->SetTime(time);
    layout->AddAnimation(animation, false, object);
}

// Rounds to the nearest whole number, halves upwards: 49.5 reads 50 and 49.4 reads 49.
std::u16string StatsNumber(float value)
{
    return Utf8ToWideString(std::to_string(static_cast<int64_t>(std::floor(value + 0.5f))));
}
} // namespace

EndNetGameDialog::EndNetGameDialog()
    // The screen opens without the base's scale-in.
    : Dialog(String("ui_pvpstats"), false, false)
{
    // The coin settles a tie, in Tick for a near draw on the last row and in Finish for a bar at
    // exactly one half.
    m_coin = [] { return Random::Int(2) != 0; };
}

EndNetGameDialog::~EndNetGameDialog()
{
    // The timer points back to this dialog, so it has to go before the dialog does. The manager
    // may already be gone.
    if (engTimerManager* timers = engTimerManager::Instance())
        timers->Remove(kStatsTimer);
}

float EndNetGameDialog::Counter(int32_t counter)
{
    // The opponent's counters come from the peer: only a finite count of zero or more counts.
    const float value = MatchStatistics::Get(counter);
    // A NaN or an infinity would spread through the sums into the bar, the percentages and the
    // awards, so both count as 0, as does a negative number.
    return std::isfinite(value) && value > 0.0f ? value : 0.0f;
}

// The two sides keep their counters 7 apart: row 2 is counter 2 for the left and 9 for the right.
// Tick adds up the same products row by row.
float EndNetGameDialog::Score(int32_t side)
{
    float sum = 0.0f;
    for (int32_t k = 0; k < kRows; ++k)
        sum += Counter(k + side * 7) * kWeights[static_cast<size_t>(k)];
    return sum;
}

void EndNetGameDialog::SetVisible(std::string_view name, bool on)
{
    if (engLayoutObject* element = FindElement(name))
        element->SetVisible(on);
}

// Records the statistics, resets the count and prepares the layout, then starts the timer. From
// there Tick moves from row to row, Update animates between the ticks, and Finish names the winner
// and gives the awards.
void EndNetGameDialog::Show()
{
    Lobby* lobby = Lobby::Instance();
    // A match against friends counts at once, a war match only if the lobby says that it is
    // counted.
    if (m_matchKind == Lobby::kMatchFriends || (m_matchKind == Lobby::kMatchWar && lobby && lobby->IsWarCounted()))
        StoreAchievements::AddStat(1, "stat_ach_multidwarf", 1);
    const float left = Score(0);
    const float right = Score(1);
    // The sound is chosen from the full scores before the rows start counting. The test of the sum
    // comes first to avoid 0 / 0; a match without points and an even one both play "map_lose".
    if (Sounds* sounds = Sounds::InstanceIfExists())
        sounds->Play(String(left + right > 0.0f && left / (left + right) > 0.5f ? "map_win" : "map_lose"), vec2f(0, 0),
                     vec2f(0, 0));
    if (m_matchKind == Lobby::kMatchWar && lobby && lobby->GetWarResult() == 0)
    {
        StoreAchievements::AddStat(3, "stat_ach_alpha_dwarf", 1);
        StoreAchievements::AddStat(4, "stat_ach_great_explorer", 1);
    }
    if (lobby)
        lobby->SetStatisticsShown(true);
    const std::u16string leftName = lobby ? lobby->GetPlayerName(0) : std::u16string();
    const std::u16string rightName = lobby ? lobby->GetPlayerName(1) : std::u16string();

    // The bar starts in the middle, and -1 makes the first Tick begin with row 0.
    m_shownShare = m_targetShare = m_startShare = 0.5f;
    m_step = -1;
    Dialog::Show();

    // Update reveals "content" and "avas" after the arrival animation, AddAward shows an award
    // container once it holds something, and Finish brings up "close".
    for (const char* name : {"content", "avas", "aw_left", "aw_left2", "aw_right", "aw_right2", "close"})
        SetVisible(name, false);
    SetVisible("ava_enemy", m_matchKind != 0);
    if (m_matchKind == Lobby::kMatchComputer)
    {
        const LevelConfig* config = LevelConfig::InstanceIfExists();
        // Without a level configuration the type is -1, which matches no portrait, and all of them
        // are hidden.
        const int32_t planet = config ? config->GetPlanetIndex() : -1;
        for (const auto& [type, name] : kPortraits)
            SetVisible(name, planet == type);
    }
    if (auto* spine = dynamic_cast<engLayoutSpine*>(FindElement("spine")))
    {
        // The arrival is played once and not looped, because Update takes the end of its playback
        // as the signal to reveal the content.
        spine->SetSkin(m_matchKind == Lobby::kMatchWar ? "red_skin" : "green_skin");
        spine->SetLoop(false);
        spine->SetAnimation("arrive");
        spine->SetPlay(true);
    }

    m_bar = FindElement("bar");
    m_barPoint = FindElement("bar_point");
    m_leftPercent = FindElement("left_procent");
    m_rightPercent = FindElement("right_procent");
    m_statsLeft = FindElement("stats");
    m_statsRight = FindElement("stats_right");
    // The numbers are blanked so that each row stays empty until its turn. The null test sits in
    // the loop condition because either column may be absent.
    for (engLayoutObject* stats : {m_statsLeft, m_statsRight})
        for (int32_t row = 0; stats && row < stats->GetChildCount(); ++row)
            SetRowNumber(stats, row, std::u16string(), kWhite);
    SetVisible("left_winner", false);
    SetVisible("right_winner", false);
    if (auto* nick = dynamic_cast<engLayoutText*>(FindElement("left_nick")))
        nick->SetArgument(1, leftName);
    if (auto* nick = dynamic_cast<engLayoutText*>(FindElement("right_nick")))
        nick->SetArgument(1, rightName);
    if (engLayoutObject* backdrop = FindElement("black_screen"))
    {
        const vec2i screen = engGetScreenSize();
        backdrop->SetSize(vec2f(static_cast<float>(screen.x), static_cast<float>(screen.y)));
    }
    DrawBar();
    if (engTimerManager* timers = engTimerManager::Instance())
        timers->StartTimer(new StatsTimer(this), kStepTime, kTicks, true);
}

void EndNetGameDialog::SetRowNumber(engLayoutObject* stats, int32_t row, const std::u16string& text,
                                    const Color4i& colour)
{
    // The number is the second child of a row. A missing column, a row out of range or a row with
    // fewer children is passed over.
    if (!stats || row < 0 || row >= stats->GetChildCount())
        return;
    const engLayoutObject* line = stats->GetChild(row);
    engLayoutObject* number = line && line->GetChildCount() > 1 ? line->GetChild(1) : nullptr;
    if (auto* shown = dynamic_cast<engLayoutText*>(number))
    {
        shown->SetArgument(1, text);
        shown->SetColor(colour);
    }
}

void EndNetGameDialog::DrawBar()
{
    if (auto* bar = dynamic_cast<engLayoutBar*>(m_bar))
    {
        bar->SetValue(m_shownShare);
        if (m_barPoint)
        {
            const float width = bar->GetSize().x;
            // The marker's position is measured from the bar's middle: with a width of 200 and a
            // share of 0.75 it stands at 150 - 100 = 50. Its height is kept.
            m_barPoint->SetPosition(vec2f(width * m_shownShare - width / 2, m_barPoint->GetPosition().y));
        }
    }
    if (auto* shown = dynamic_cast<engLayoutText*>(m_leftPercent))
        shown->SetArgument(1, StatsNumber(m_shownShare * 100.0f));
    if (auto* shown = dynamic_cast<engLayoutText*>(m_rightPercent))
        shown->SetArgument(1, StatsNumber(100.0f - m_shownShare * 100.0f));
}

// Each tick begins one row, and the tick after the last row calls Finish, so the last row also
// gets a full interval to count up. Once m_step has reached kRows, further ticks do nothing, which
// keeps the awards from being given twice.
void EndNetGameDialog::Tick()
{
    if (m_step >= kRows)
        return;
    ++m_step;
    if (m_step == kRows)
    {
        Finish();
        return;
    }
    const int32_t k = m_step;
    if (k == 0)
        m_leftSum = m_rightSum = 0.0f;
    const float weight = kWeights[static_cast<size_t>(k)];
    m_leftSum += Counter(k) * weight;
    m_rightSum += Counter(k + 7) * weight;
    // The bar moves on from where it stands now, so it does not jump if the last movement had not
    // ended.
    m_startShare = m_shownShare;
    const float sum = m_leftSum + m_rightSum;
    // The share covers all rows so far: sums of 30 and 10 give 0.75. While neither side has points
    // it stays in the middle.
    m_targetShare = sum > 0.0f ? m_leftSum / sum : 0.5f;
    // On the last row a near draw is pushed to one side so that the bar shows a winner: 0.495
    // becomes 0.51 or 0.49 by the coin.
    if (k == kRows - 1 && m_targetShare > 0.49f && m_targetShare < 0.51f)
        m_targetShare = m_coin() ? 0.51f : 0.49f;
    const Lobby* lobby = Lobby::Instance();
    // In a war the lobby's result decides and not the points, so the bar heads for one end from
    // the first row on. This comes last because it must override both the share and the coin.
    // Without a lobby the right side is taken.
    if (m_matchKind == Lobby::kMatchWar)
        m_targetShare = lobby && lobby->GetWarResult() == 0 ? 1.0f : 0.0f;
    m_barTime = 0.0f;
    // Fresh counters start at 0 for the new row. Update steps them and writes their values into
    // the row m_step names.
    m_leftCounter = std::make_unique<AniSineOutRotate>(0.0f, Counter(k), 1.0f);
    m_rightCounter = std::make_unique<AniSineOutRotate>(0.0f, Counter(k + 7), 1.0f);
}

uint32_t EndNetGameDialog::Update(float dt)
{
    if (!IsShown())
        return Dialog::Update(dt);
    // False before the first tick and after Finish, when m_step names no row to write to.
    const bool counting = m_step >= 0 && m_step < kRows;
    if (m_leftCounter && !m_leftCounter->IsFinished())
    {
        m_leftCounter->Step(dt);
        if (counting)
            SetRowNumber(m_statsLeft, m_step, StatsNumber(m_leftCounter->GetCurrent()), kYellow);
    }
    if (m_rightCounter && !m_rightCounter->IsFinished())
    {
        m_rightCounter->Step(dt);
        if (counting)
            SetRowNumber(m_statsRight, m_step, StatsNumber(m_rightCounter->GetCurrent()), kYellow);
    }
    // The sine makes the bar start fast and slow down. Going from 0.5 to 0.75, at m_barTime 1 the
    // factor is sin(0.785) = 0.71 and the share about 0.68. Tick sets the time back to 0 for each
    // row.
    if (m_barTime < kBarTime && m_shownShare != m_targetShare)
    {
        m_shownShare = std::clamp(m_startShare + (m_targetShare - m_startShare) * std::sin(m_barTime * 0.5f * kHalfPi),
                                  0.0f, 1.0f);
        m_barTime = std::min(kBarTime, m_barTime + dt);
        DrawBar();
    }
    const auto* spine = dynamic_cast<const engLayoutSpine*>(FindElement("spine"));
    // Happens once, when the arrival has stopped playing. A layout without the spine reveals its
    // content at once and does not wait for an animation that cannot end.
    if (!m_revealed && (!spine || !spine->GetPlay()))
    {
        m_revealed = true;
        if (auto* idle = dynamic_cast<engLayoutSpine*>(FindElement("spine")))
        {
            idle->SetLoop(true);
            idle->SetAnimation("idle");
            idle->SetPlay(true);
        }
        for (const char* name : {"content", "avas"})
            if (engLayoutObject* element = FindElement(name))
            {
                element->SetVisible(true);
                element->SetAlpha(0.0f);
                StatsFade(GetLayout(), element, 0.4f);
            }
    }
    return Dialog::Update(dt);
}

// Order matters here: the share is settled first, the winner follows from it, and GrantAwards
// needs both.
void EndNetGameDialog::Finish()
{
    // At exactly one half the comparison below would always name the right side, so the coin
    // decides.
    if (m_shownShare == 0.5f)
        m_shownShare = m_coin() ? 0.51f : 0.49f;
    // The winner is read from the bar as it shows now, which may still be moving.
    m_leftWinner = m_shownShare > 0.5f;
    SetVisible("left_winner", m_leftWinner);
    SetVisible("right_winner", !m_leftWinner);
    if (engLayoutObject* banner = FindElement(m_leftWinner ? "left_winner" : "right_winner"))
    {
        engLayoutAnimation animation;
        engLayoutAnimation::Value* fade = animation.AddTrack(engLayoutAnimation::kFade, "SineIn");
        fade->SetBegin(0.0f);
        fade->SetEnd(1.0f);
        fade->SetDelay(0.0f);
        fade->SetTime(0.3f);
        // The banner swells past its size and settles back: 0 to 1.3 in 0.4 seconds, then 1.3 to 1
        // in 0.3. The second track's delay equals the first one's time, so the two join without a
        // gap; change them together.
        engLayoutAnimation::Value* grow = animation.AddTrack(engLayoutAnimation::kScale, "SineIn");
        grow->SetBegin(0.0f);
        grow->SetEnd(1.3f);
        grow->SetDelay(0.0f);
        grow->SetTime(0.4f);
        engLayoutAnimation::Value* settle = animation.AddTrack(engLayoutAnimation::kScale, "SineOut");
        settle->SetBegin(1.3f);
        settle->SetEnd(1.0f);
        settle->SetDelay(0.4f);
        settle->SetTime(0.3f);
        GetLayout()->AddAnimation(animation, false, banner);
    }
    SetVisible("close", true);
    GrantAwards();
    // A war match is left out, since its result is read from the lobby and not set from the bar.
    // Here result 0 stands for a win of the left side.
    if ((m_matchKind == Lobby::kMatchFriends || m_matchKind == Lobby::kMatchComputer) && m_leftWinner)
    {
        if (Lobby* lobby = Lobby::Instance())
        {
            lobby->ReportWin();
            lobby->SetWarResult(0);
        }
        StoreAchievements::AddStat(4, "stat_ach_great_explorer", 1);
        if (m_matchKind == Lobby::kMatchFriends)
            StoreAchievements::AddStat(2, "stat_ach_great_conqueror", 1);
    }
}

void EndNetGameDialog::GrantAwards()
{
    for (const char* name : {"aw_left", "aw_left2", "aw_right", "aw_right2"})
        if (engLayoutObject* container = FindElement(name))
        {
            container->SetVisible(false);
            // Empties the containers because AddAward chooses the container and the place by the
            // number of children. The last child goes first and the count is read anew each time.
            // The layout has to forget a child before it is deleted.
            while (container->GetChildCount() > 0)
            {
                engLayoutObject* child = container->GetChild(container->GetChildCount() - 1);
                GetLayout()->ForgetObject(child, true);
                container->RemoveChild(child, false);
                child->Release();
                delete child;
            }
        }
    const LevelConfig* config = LevelConfig::InstanceIfExists();
    if (!config)
        return;
    const Lobby* lobby = Lobby::Instance();
    // The number that picks the resources comes from the lobby and not from a local draw; without
    // a lobby it is 0. A resource name that is not known is skipped.
    for (const Grant& grant :
         ComputeGrants(config->GetAwards(), m_shownShare, m_leftWinner, lobby ? lobby->GetSharedRandom() : 0))
        if (const VoduvResource* resource = VoduvResource::FindByName(HashString(grant.resource.c_str())))
            AddAward(grant.side, resource->index, grant.amount);
}

std::vector<EndNetGameDialog::Grant> EndNetGameDialog::ComputeGrants(const std::vector<LevelConfig::Award>& awards,
                                                                     float shownShare, bool leftWinner, int32_t shared)
{
    std::vector<Grant> grants;
    // The host's number is taken as 0 to 99 whatever the peer sent.
    const int32_t number = ((shared % 100) + 100) % 100;
    for (const LevelConfig::Award& award : awards)
    {
        // An award without resources has nothing to give (and no index to take).
        if (award.resources.empty())
            continue;
        // The number wraps around the list: 93 with four resources gives index 1, the second.
        // Every award uses the same number.
        const std::string name = award.resources[static_cast<size_t>(number) % award.resources.size()].c_str();
        // A winner's award goes undivided to one side; the others are split by the bar.
        if (award.winner)
        {
            grants.push_back(Grant{leftWinner ? 0 : 1, name, award.count});
            continue;
        }
        const float count = static_cast<float>(award.count);
        // Shares are rounded to whole pieces: a count of 5 at a share of 0.75 gives floor(4.25) =
        // 4 to the left and floor(1.75) = 1 to the right.
        grants.push_back(Grant{0, name, static_cast<int32_t>(std::floor(count * shownShare + 0.5f))});
        grants.push_back(Grant{1, name, static_cast<int32_t>(std::floor(count * (1.0f - shownShare) + 0.5f))});
    }
    return grants;
}

void EndNetGameDialog::AddAward(int32_t side, int32_t resource, int32_t amount)
{
    // A side whose share rounds to nothing gets no entry.
    if (amount <= 0)
        return;
    engLayoutObject* first = FindElement(side == 0 ? "aw_left" : "aw_right");
    engLayoutObject* second = FindElement(side == 0 ? "aw_left2" : "aw_right2");
    // The first container takes three awards, and from the fourth on they go to the second.
    engLayoutObject* container = first && first->GetChildCount() >= 3 ? second : first;
    const engLayoutObject* templ = FindElement("awards_template");
    // Recorded before the layout is checked, so the award counts even if there is no container or
    // template to show it. Only the left side's awards are recorded.
    if (side == 0)
        MatchStatistics::AddAward(resource, amount);
    if (!container || !templ)
        return;
    engLayoutObject* clone = templ->Clone();
    if (!clone)
        return;
    clone->SetVisible(true);
    // Side by side, three to a container.
    const float width = clone->GetSize().x;
    // The count is read before the clone is added, so it is the clone's own index: with a width of
    // 80 the three stand at -80, 0 and 80 around the middle.
    clone->SetPosition(vec2f(width * (static_cast<float>(container->GetChildCount()) - 1.0f), 0.0f));
    container->AddChild(clone, false, true);
    const VoduvResource* res = VoduvResource::Get(resource);
    // The picture is looked up inside the clone, because the template and the other clones hold
    // elements of the same var.
    if (auto* icon = dynamic_cast<engLayoutImageHolder*>(clone->FindByVar("ico")); icon && res)
        icon->SetImage(res->imagePath.c_str(), 0);
    if (auto* count = dynamic_cast<engLayoutText*>(clone->FindByVar("count")))
        count->SetArgument(1, Utf8ToWideString(std::to_string(amount)));
    container->SetVisible(true);
    clone->SetAlpha(0.0f);
    StatsFade(GetLayout(), clone, 0.5f);
}
