// The heads-up display's indicators: experience, level and the biome match timer; population,
// idle and sleeping dwarves, the dwarf countdown and the speed; the mana timer, money and the
// quest count; the wave bar; the marks list. The game's systems push their values here; every
// element is looked up by name when it is used and skipped when the layout lacks it.
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/ai/Activities.h"
#include "Source/Game/buildings/SignEntity.h"
#include "Source/Game/dwarves/IDwarf.h"
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/hud/IHudHost.h"
#include "Source/Game/hud/LayoutTracks.h"
#include "Source/Game/hud/SpineButton.h"
#include "Source/Game/hud/SpineLayoutManager.h"
#include "Source/Game/hud/TaskPriorityPanel.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "core/TextFormat.h"
#include "framework/engCallMethodTimer.h"
#include "framework/engMatrix.h"
#include "framework/engTimerManager.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutAnimation.h"
#include "framework/layout/engLayoutEffect.h"
#include "framework/layout/engLayoutText.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
// The bursts of experience, a level and mana run this long.
constexpr float kBurstTime = 1.5f;
// Longer than the two seconds a blink takes, so the indicator rests for half a second between two
// blinks.
constexpr float kSpeedBlinkPeriod = 2.5f;
// The wave bar blinks while fewer seconds than this are left.
constexpr float kWaveBlinkBelow = 60.0f;
// Rows of the marks list and the length of a row's text before it is cut.
constexpr size_t kMarkTextCut = 14;
// The population's box moves right to leave room for the player count.
constexpr float kBiomePanelShift = 150.0f;
// The Hearthlink box moves the same panel by its own, smaller distance.
constexpr float kHearthlinkPanelShift = 110.0f;
// A biome match has room for this many dwarves.
constexpr int32_t kBiomeDwarfRoom = 5;

// The opacity blink of the wave bar and the biome timer: down to 0.4 and back within a second.
void IndicatorBlink(engLayout* layout, engLayoutObject* bar)
{
    engLayoutAnimation blink;
    AddLayoutTrack(blink, engLayoutAnimation::kFade, "SineIn", 1.0f, 0.4f, 0.0f, 0.5f);
    AddLayoutTrack(blink, engLayoutAnimation::kFade, "SineOut", 0.4f, 1.0f, 0.5f, 0.5f);
    layout->AddAnimation(blink, false, bar);
}

std::u16string IndicatorDecimal(int32_t value) { return IntToWString(value, 10); }

// The first descendant of the element bearing the var, depth first; null for none.
engLayoutObject* IndicatorDescendant(const engLayoutObject* element, std::string_view var)
{
    // A child is tested before its own descendants, and those before the next sibling, so the
    // nearest match on the earliest branch wins. The loop condition also covers a null element.
    for (int i = 0; element && i < element->GetChildCount(); ++i)
    {
        engLayoutObject* child = element->GetChild(i);
        if (!child)
            continue;
        if (child->GetVar() == var)
            return child;
        if (engLayoutObject* found = IndicatorDescendant(child, var))
            return found;
    }
    return nullptr;
}

bool IndicatorEqualizerOpen(const TaskPriorityPanel* panel) { return panel && panel->IsEqualizerOpen(); }
} // namespace

// Sends a value to a named element and does nothing when the layout lacks it. The which argument
// is added to the first custom request, so an element with two numbers takes the first with 0 and
// the second with 1, as char_count does for population and idle dwarves.
void FastPanelDialog::ThrowValue(std::string_view name, const engRequestParam& value, int32_t which)
{
    if (FindElement(name))
        GetLayout()->ThrowRequest(engLayoutObject::kRequestCustom + which, name, value);
}

// Stores the hint under the element's name and passes it on if the element exists. The text is
// kept even without an element, because UpdatePopulation and WriteIdleCounts read it back to
// replace only their own line.
void FastPanelDialog::SetElementHint(std::string_view name, const std::u16string& text)
{
    auto it = m_elementHints.find(name);
    if (it == m_elementHints.end())
        m_elementHints.emplace(std::string(name), text);
    else if (it->second != text)
        it->second = text;
    if (engLayoutObject* element = FindElement(name))
        element->SetHintText(text);
}

std::u16string FastPanelDialog::GetElementHint(std::string_view name) const
{
    auto it = m_elementHints.find(name);
    return it == m_elementHints.end() ? std::u16string() : it->second;
}

// Starts or stops an effect directly when the element is one; another kind of element gets the
// state as a custom request instead.
void FastPanelDialog::SetEffectPlaying(std::string_view name, bool on)
{
    engLayoutObject* element = FindElement(name);
    if (!element)
        return;
    if (auto* effect = dynamic_cast<engLayoutEffect*>(element))
        effect->SetPlay(on);
    else
        GetLayout()->ThrowRequest(engLayoutObject::kRequestCustom, name, engRequestParam(on));
}

// Runs one of the HUD's methods after the period, once or again and again. The name decides what
// is replaced: the bursts use stop, stop1 and stop2 so that ending one does not cancel the end of
// another.
void FastPanelDialog::StartHudTimer(const char* name, void (FastPanelDialog::*method)(), float period, bool repeat)
{
    // A timer of the same name replaces the running one.
    auto* timer = new engCallMethodTimer<FastPanelDialog>(HashString(name), this, method);
    // The count of runs is 1 for a single call, and 0 stands for a timer that repeats.
    engTimerManager::Instance()->StartTimer(timer, period, repeat ? 0 : 1, true);
}

// Experience, level and the biome match timer.

void FastPanelDialog::ShowExperienceGain(int32_t amount, int32_t size)
{
    // The gain is recorded before the checks, so m_shownGain also holds a gain whose size is
    // outside 1 to 3 and shows nothing.
    m_shownGain = {amount, size};
    Count("ShowExperienceGain");
    static const char* const kSizes[3] = {"small_exp", "normal_exp", "big_exp"};
    if (size < 1 || size > 3)
        return;
    // Only the biggest size sets off the burst. Another big gain within 1.5 seconds replaces the
    // stop timer, so the burst runs on for the full time from the later gain.
    if (size == 3 && FindElement("exp_up"))
    {
        ThrowVisible("exp_up", true);
        SetEffectPlaying("exp_up", true);
        StartHudTimer("stop", &FastPanelDialog::StopExperienceBurst, kBurstTime, false);
    }
    engLayoutObject* text = FindElement(kSizes[size - 1]);
    if (!text)
        return;
    engLayout* layout = GetLayout();
    text->SetVisible(true);
    if (engLayoutObject* number = IndicatorDescendant(text, "exp"))
        number->DeliverRequest(nullptr, engLayoutObject::kRequestCustom, engRequestParam(amount));
    // A rise still running from the last gain would pull at the same position and opacity, so it
    // is stopped before the new one.
    layout->StopAnimations(text);
    const float x = text->GetPosition().x;
    // The rise is made once and only its column changes: each gain starts a copy of it.
    static engLayoutAnimation s_rise;
    static engLayoutAnimation::Value* s_position = nullptr;
    // s_position points at a track inside s_rise, which stays usable because both are static and
    // no track is added after this block.
    if (!s_position)
    {
        AddLayoutTrack(s_rise, engLayoutAnimation::kFade, "SineIn", 1.0f, 0.0f, 0.0f, 1.0f);
        s_position = s_rise.AddTrack(engLayoutAnimation::kPos, "SineOut");
        s_position->SetDelay(0.0f);
        s_position->SetTime(1.0f);
    }
    // The text keeps the column it has in the layout and moves from y 100 to 50 within a second,
    // fading out on the way.
    s_position->SetBegin(x, 100.0f);
    s_position->SetEnd(x, 50.0f);
    layout->AddAnimation(s_rise, false, text);
}

void FastPanelDialog::StopExperienceBurst() { SetEffectPlaying("exp_up", false); }
void FastPanelDialog::StopLevelBurst() { SetEffectPlaying("level_up", false); }

// Fills the bar by how much of the level is done, where end is the experience that completes it
// and span the level's width. With experience 1300, end 1500 and span 500 the fill is 1 - 200 /
// 500 = 0.6, and the hint reads 1300/1500. In a biome match nothing is shown or stored, so the
// timer keeps the bar's place.
void FastPanelDialog::SetExperienceBar(int32_t experience, int32_t end, int32_t span)
{
    Count("SetExperienceBar");
    if (GameSession::IsBiome())
        return;
    m_experienceBar = {experience, end, span};
    ThrowVisible("exp_bar", true);
    ThrowVisible("exp_bar_fake", false);
    // A level of no width is full (the layout's bar keeps the value within 0..1).
    const float fill = span != 0 ? 1.0f - static_cast<float>(end - experience) / static_cast<float>(span) : 1.0f;
    ThrowValue("exp_bar", engRequestParam(fill));
    SetElementHint("exp_bar", IndicatorDecimal(experience) + u"/" + IndicatorDecimal(end));
}

// Writes the level; unless silent, it also plays the burst and makes the number jump to three
// times its size and back within 0.4 seconds. Silent suits a level that is merely being set, not
// gained.
void FastPanelDialog::SetLevel(int32_t level, bool silent)
{
    m_level = level;
    ThrowVisible("levelbar_std", true);
    ThrowValue("level", engRequestParam(level));
    if (silent)
        return;
    if (FindElement("level_up"))
    {
        ThrowVisible("level_up", true);
        SetEffectPlaying("level_up", true);
        StartHudTimer("stop1", &FastPanelDialog::StopLevelBurst, kBurstTime, false);
    }
    if (engLayoutObject* number = FindElement("level"))
    {
        engLayoutAnimation pop;
        AddLayoutTrack(pop, engLayoutAnimation::kScale, "linear", 1.0f, 3.0f, 0.0f, 0.2f);
        AddLayoutTrack(pop, engLayoutAnimation::kScale, "linear", 3.0f, 1.0f, 0.2f, 0.2f);
        GetLayout()->AddAnimation(pop, false, number);
    }
}

// The bar's place on the screen in whole pixels. Without a parent the bar's own position is used,
// where ElementScreenPosition would give (0, 0).
vec2i FastPanelDialog::GetExperienceBarScreenPosition() const
{
    const engLayoutObject* bar = FindElement("exp_bar");
    if (!bar)
        return vec2i(0, 0);
    vec2f point = bar->GetPosition();
    if (const engLayoutObject* parent = bar->GetParent())
        point = parent->GetWorldMatrix().TransformPoint(point);
    // Adding a half and flooring rounds halves upwards for both signs: 10.5 gives 11 and -10.5
    // gives -10, where a plain cast would cut towards zero.
    return vec2i(static_cast<int32_t>(std::floor(point.x + 0.5f)), static_cast<int32_t>(std::floor(point.y + 0.5f)));
}

// Gives the experience bar's place to the match: its icon appears at once, cooperative or versus,
// with versus as the choice when there is no host. The timer bar stays hidden until SetBiomeTimer
// brings a time.
void FastPanelDialog::ShowBiomeTimerBar()
{
    ThrowVisible("exp_bar", false);
    ThrowVisible("biome_timer_bar", false);
    const IHudHost* host = IHudHost::Get();
    ThrowVisible(host && host->IsCoopMatch() ? "biome_coop_icon" : "biome_pvp_icon", true);
    SetBiomeTimer(-1, 0.0f);
}

// The way back from ShowBiomeTimerBar. Both icons are hidden, since it is not known here which of
// them was shown.
void FastPanelDialog::UpdateExpBars()
{
    Count("UpdateExpBars");
    ThrowVisible("exp_bar", true);
    ThrowVisible("biome_timer_bar", false);
    ThrowVisible("biome_coop_icon", false);
    ThrowVisible("biome_pvp_icon", false);
}

// Shows the match time, in network modes 1 and 2 only; in other modes the call changes nothing.
// The value -1 means there is no time and hides the bar, while 0 is a real time that is shown and
// makes the bar blink.
void FastPanelDialog::SetBiomeTimer(int32_t seconds, float fill)
{
    const int32_t mode = NetworkHelper::GetGameNetworkMode();
    if (mode != 1 && mode != 2)
        return;
    engLayout* layout = GetLayout();
    if (seconds == -1)
        ThrowVisible("biome_timer_bar", false);
    else
    {
        ThrowVisible("biome_timer_bar", true);
        ThrowValue("biome_timer_bar", engRequestParam(fill));
        SetText("biome_timer", TimeString(seconds));
        if (seconds < 1)
            if (engLayoutObject* bar = FindElement("biome_timer_bar"))
                IndicatorBlink(layout, bar);
    }
    layout->Update(0.0f);
}

// Population, idle and sleeping dwarves, the dwarf countdown and the speed.

const char* FastPanelDialog::PopulationSuffix(bool forPopulation)
{
    // Hearthlink is asked first, so its elements are used even in a biome match.
    if (NetworkHelper::HlkClientExists())
        return "_hearthlink";
    // The population needs lobby players before it moves to the biome element. The idle count and
    // the dwarf countdown pass false and go there in any biome match.
    if (GameSession::IsBiome() && (!forPopulation || (IHudHost::Get() && IHudHost::Get()->GetLobbyPlayerCount() > 0)))
        return "_biome";
    return "";
}

// Counts the living dwarves and brings everything that depends on the number in line: the
// population box, the menu button, the top panel's place, the call button, the arrows and the side
// buttons.
void FastPanelDialog::UpdatePopulation()
{
    Count("UpdatePopulation");
    const AIManager* jobs = AIManager::InstanceIfExists();
    int32_t population = 0;
    if (jobs)
        for (Worker* worker : jobs->GetWorkers())
            if (const IDwarf* dwarf = IDwarf::Of(worker); dwarf && dwarf->IsAlive())
                ++population;
    const bool hearthlink = NetworkHelper::HlkClientExists();
    const bool biome = GameSession::IsBiome();
    ThrowVisible("population", !biome && !hearthlink);
    ThrowVisible("population_biome", biome);
    ThrowVisible("population_hearthlink", hearthlink);
    ThrowVisible("menu", !hearthlink);
    ThrowVisible("menu_hlk", hearthlink);
    const IHudHost* host = IHudHost::Get();
    const int32_t members = host ? host->GetLobbyPlayerCount() : 0;
    std::string suffix = PopulationSuffix(true);
    engLayoutObject* panel = FindElement("up_panel");
    if (hearthlink)
    {
        // Each branch sets the panel's place outright, so changing from one kind of game to
        // another leaves no old shift behind.
        if (panel)
            panel->SetPosition(vec2f(kHearthlinkPanelShift, 0.0f));
    }
    else if (suffix == "_biome")
    {
        if (panel)
            panel->SetPosition(vec2f(kBiomePanelShift, 0.0f));
        ThrowValue("all_count", engRequestParam(members));
        int32_t coming = 0;
        for (size_t i = 0; i < AIManager::kOnTheWayCounts; ++i)
            coming += jobs ? jobs->GetWorkersOnTheWay(i) : 0;
        // The last of the on-the-way counts alone tells whether a call is running; all of them
        // together make up the dwarves still to come.
        const bool calling = jobs && jobs->GetWorkersOnTheWay(AIManager::kOnTheWayCounts - 1) > 0;
        // Calling needs a living dwarf, room, more lobby members than dwarves on the way and no
        // call running. Three living and two coming make 5, which still passes; four and two make
        // 6 and hide the button.
        ThrowVisible("call_dwarf",
                     population >= 1 && population + coming <= kBiomeDwarfRoom && members > coming && !calling);
    }
    else if (panel)
        panel->SetPosition(vec2f(0.0f, 0.0f));
    ThrowValue("char_count" + suffix, engRequestParam(population));
    const std::string hint = "PopHint" + suffix;
    // The hint has two lines, population above and idle dwarves below. Only the first is replaced
    // here: with a hint of 7 over 2, a population of 8 gives 8 over 2. Before the first idle count
    // the second line is 0.
    const std::u16string old = GetElementHint(hint);
    const size_t line = old.find(u'\n');
    SetElementHint(hint,
                   IndicatorDecimal(population) + u"\n" + (line == std::u16string::npos ? u"0" : old.substr(line + 1)));
    // Stepping to another dwarf makes sense only with two or more.
    ThrowVisible("next", population >= 2);
    ThrowVisible("prev", population >= 2);
    // The number of living dwarves decides between the characters and the training button, so the
    // last request is applied again.
    SetPanelsVisible(m_inventoryShown, m_charactersShown);
}

// Writes the free and sleeping dwarves to their element, and the free ones also as the second
// number of the population box. In the hint it replaces the second line and keeps the first, the
// counterpart of UpdatePopulation.
void FastPanelDialog::WriteIdleCounts(int32_t free, int32_t asleep)
{
    ThrowValue("dwarfs_info", engRequestParam(free));
    ThrowValue("dwarfs_info", engRequestParam(asleep), 1);
    const std::string suffix = PopulationSuffix(false);
    ThrowValue("char_count" + suffix, engRequestParam(free), 1);
    const std::string hint = "PopHint" + suffix;
    const std::u16string old = GetElementHint(hint);
    const size_t line = old.find(u'\n');
    SetElementHint(hint, (line == std::u16string::npos ? old : old.substr(0, line)) + u"\n" + IndicatorDecimal(free));
}

// Shows the countdown to the next dwarf, or hides it for -1. While the task panel's equalizer is
// open the time is treated as -1, and m_charTimer then holds -1 as well, not the time passed in.
void FastPanelDialog::SetCharTimer(int32_t seconds)
{
    if (IndicatorEqualizerOpen(m_taskPanel.get()))
        seconds = -1;
    m_charTimer = seconds;
    engLayout* layout = GetLayout();
    // The length of the request queue before the changes. It is handed to DropQueuedRequests at
    // the end, so that what these changes queue is not taken for input to the HUD while earlier
    // requests stay.
    const int queued = layout->GetRequestCount();
    const std::string name = std::string("char_timer") + PopulationSuffix(false);
    if (seconds == -1)
        ThrowVisible(name, false);
    else
    {
        ThrowVisible(name, true);
        SetText(name, TimeString(seconds));
    }
    DropQueuedRequests(queued);
    layout->Update(0.0f);
}

// Shows the indicator of the current speed and keeps it blinking while the speed is not normal.
// The exact comparisons work because 1, 1.5 and 2 have exact float values; at a speed between them
// none of the three is shown.
void FastPanelDialog::UpdateSpeedIndicator()
{
    Count("UpdateSpeedIndicator");
    const IHudHost* host = IHudHost::Get();
    const float speed = host ? host->GetGameSpeed() : 1.0f;
    ThrowVisible("sp1", speed == 1.0f);
    ThrowVisible("sp15", speed == 1.5f);
    ThrowVisible("sp2", speed == 2.0f);
    engTimerManager* timers = engTimerManager::Instance();
    // The timer goes first in any case, so that returning to normal speed ends the blinking.
    if (timers->Find(HashString("speed_blink").Hash()))
        timers->Remove(HashString("speed_blink"));
    if (speed != 1.0f)
        StartHudTimer("speed_blink", &FastPanelDialog::BlinkSpeedIndicator, kSpeedBlinkPeriod, true);
}

// Called by the repeating timer. A blink still running on either indicator is left to finish;
// otherwise 1.5 picks the medium one and any other speed the fast one.
void FastPanelDialog::BlinkSpeedIndicator()
{
    engLayout* layout = GetLayout();
    engLayoutObject* medium = FindElement("sp15");
    engLayoutObject* fast = FindElement("sp2");
    if ((medium && layout->IsAnimated(medium)) || (fast && layout->IsAnimated(fast)))
        return;
    const IHudHost* host = IHudHost::Get();
    engLayoutObject* target = host && host->GetGameSpeed() == 1.5f ? medium : fast;
    if (!target)
        return;
    engLayoutAnimation blink;
    AddLayoutTrack(blink, engLayoutAnimation::kFade, "SineIn", 1.0f, 0.1f, 0.0f, 1.0f);
    // Down to a tenth in one second and back in the next, two seconds in all.
    AddLayoutTrack(blink, engLayoutAnimation::kFade, "SineOut", 0.1f, 1.0f, 1.0f, 1.0f);
    layout->AddAnimation(blink, false, target);
}

// Mana, money and quests.

void FastPanelDialog::SetManaTimer(int32_t seconds)
{
    // Unlike m_charTimer, this keeps the time as passed in even while the equalizer hides it.
    m_manaTimer = seconds;
    engLayout* layout = GetLayout();
    const int queued = layout->GetRequestCount();
    // The open equalizer and -1 have the same effect: the timer is hidden and the hint is blanked,
    // so no old time is left in it.
    if (IndicatorEqualizerOpen(m_taskPanel.get()) || seconds == -1)
    {
        ThrowVisible("mana_timer", false);
        SetElementHint("manaHint", u" ");
    }
    else
    {
        const std::u16string time = TimeString(seconds);
        SetElementHint("manaHint", time);
        ThrowVisible("mana_timer", true);
        SetText("mana_timer", time);
    }
    DropQueuedRequests(queued);
    layout->Update(0.0f);
}

// Plays the mana effect for 1.5 seconds. A second burst during that time restarts the stop timer
// and makes the effect last longer.
void FastPanelDialog::PlayManaBurst()
{
    if (!FindElement("mana_up"))
        return;
    ThrowVisible("mana_up", true);
    SetEffectPlaying("mana_up", true);
    StartHudTimer("stop2", &FastPanelDialog::StopManaBurst, kBurstTime, false);
}

void FastPanelDialog::StopManaBurst() { SetEffectPlaying("mana_up", false); }

// Shows the stock of the money resource. A missing resource counts as 0 and a negative stock is
// raised to 0, so m_moneyShown is never below zero.
void FastPanelDialog::UpdateMoney()
{
    Count("UpdateMoney");
    const VoduvResource* money = VoduvResource::FindByName(HashString("money"));
    m_moneyShown = money ? std::max(money->GetStockCount(), 0) : 0;
    ThrowValue("money", engRequestParam(m_moneyShown));
}

void FastPanelDialog::UpdateQuestCount()
{
    Count("UpdateQuestCount");
    const IHudHost* host = IHudHost::Get();
    const int32_t open = host ? host->GetOpenQuestTaskCount() : 0;
    ThrowVisible("quest_count", open > 0);
    // Written only when there is something to count; at zero the hidden element keeps its last
    // number.
    if (open > 0)
        ThrowValue("quest_count", engRequestParam(open));
}

// The wave bar.

void FastPanelDialog::SetWaveBar(bool visible, float seconds, float fill)
{
    // The values are recorded even when the layout has no wave bar and nothing can be drawn.
    m_waveBar = WaveBar{visible, seconds, fill};
    Count("SetWaveBar");
    if (!m_waveBarElement)
        return;
    engLayout* layout = GetLayout();
    const int queued = layout->GetRequestCount();
    if (m_waveBarElement->IsVisible() != visible)
        m_waveBarElement->SetVisible(visible);
    // A hidden bar gets no timer, fill or effect; those are set by the next call that shows it.
    if (!visible)
        return;
    if (m_waveTimer)
    {
        // A negative time hides only the timer, and the bar goes on showing its fill.
        if (seconds >= 0.0f)
        {
            if (!m_waveTimer->IsVisible())
                m_waveTimer->SetVisible(true);
            // The cast drops the fraction, so 59.9 seconds are shown as 59.
            if (auto* text = dynamic_cast<engLayoutText*>(m_waveTimer))
                text->SetText(TimeString(static_cast<int32_t>(seconds)));
            if (seconds < kWaveBlinkBelow)
                IndicatorBlink(layout, m_waveBarElement);
        }
        else if (m_waveTimer->IsVisible())
            m_waveTimer->SetVisible(false);
    }
    m_waveBarElement->DeliverRequest(nullptr, engLayoutObject::kRequestCustom, engRequestParam(fill));
    // The effect belongs to a full bar, from a fill of 1 upwards. An element that is not an effect
    // is shown and hidden instead of played and stopped.
    if (m_waveBarEffect)
    {
        if (auto* effect = dynamic_cast<engLayoutEffect*>(m_waveBarEffect))
            effect->SetPlay(fill >= 1.0f);
        else
            m_waveBarEffect->SetVisible(fill >= 1.0f);
    }
    DropQueuedRequests(queued);
}

// The skeleton-drawn buttons' endings.

void FastPanelDialog::OnSiegeAnimationEnd(const HashString& animation, const HashString& button)
{
    (void)button;
    // The numbers cross: after animation 2 the button goes on to 1_idle, and after animation 1 to
    // 2_idle. The end of any other animation starts nothing.
    if (animation == HashString("2"))
        PlaySpine("siege", "1_idle", true);
    else if (animation == HashString("1"))
        PlaySpine("siege", "2_idle", true);
}

// The marks list.

std::u16string FastPanelDialog::MarkRowText(const std::u16string& text)
{
    // Up to 14 characters stay whole. A text of 15 is cut to 14 and gets two dots, which makes 16.
    if (text.size() <= kMarkTextCut)
        return text;
    return text.substr(0, kMarkTextCut) + u"..";
}

// Brings the marks list in line with m_marks, the current page and whether the list is open. The
// count is written even when the list is closed, and rows are matched to marks by position, so
// RebuildMarksList has to have run first.
void FastPanelDialog::UpdateMarksList()
{
    Count("UpdateMarksList");
    engLayoutObject* list = FindElement("marks_list");
    if (!list)
        return;
    engLayout* layout = GetLayout();
    list->SetVisible(m_marksOpen);
    const int32_t count = static_cast<int32_t>(m_marks.size());
    // An empty list shows no number rather than a 0.
    if (count == 0)
        ThrowValue("marks_count", engRequestParam(std::u16string()));
    else
        ThrowValue("marks_count", engRequestParam(count));
    if (!m_marksOpen)
    {
        // Closing the list also ends the placing of a sign; the rows are left as they were until
        // the list opens again.
        m_placingSign = false;
        return;
    }
    ThrowValue("new_sign", engRequestParam(false));
    const bool paged = m_marksPageCount >= 2;
    // The index of the page's first mark. With 5 to a page, page 1 starts at 5, and its row 2
    // shows index 5 + 2 - 1 = 6, the seventh mark.
    const int32_t first = paged ? m_marksPage * kMarksPerPage : 0;
    char name[2] = {'0', '\0'};
    for (int32_t j = 1; j <= kMarksPerPage; ++j)
    {
        // Rows are found by a single digit as their var, which works only as long as a page has at
        // most nine of them.
        name[0] = static_cast<char>('0' + j);
        engLayoutObject* row = IndicatorDescendant(list, name);
        if (!row)
            continue;
        const int32_t i = first + j - 1;
        // Null both past the end of the list and for a sign that is gone, so either one leaves its
        // row empty.
        SignEntity* sign = i >= 0 && i < count ? m_marks[static_cast<size_t>(i)]->Get() : nullptr;
        if (!sign)
        {
            // An empty row becomes transparent when there are pages and invisible when there is
            // only one.
            if (paged)
                row->SetAlpha(0.0f);
            else
                row->SetVisible(false);
            continue;
        }
        if (auto* text = dynamic_cast<engLayoutText*>(IndicatorDescendant(row, "t")))
            text->SetText(MarkRowText(sign->GetText()));
        // Both are set back because the row may have been emptied in either way on an earlier
        // pass.
        row->SetVisible(true);
        row->SetAlpha(1.0f);
    }
    // Pages count from 0, so the first has no way back and the last, m_marksPageCount - 1, no way
    // forward. The element around the two arrows shows as soon as one of them does.
    const bool back = paged && m_marksPage > 0;
    const bool forward = paged && m_marksPage < m_marksPageCount - 1;
    ThrowVisible("prevm", back);
    ThrowVisible("nextm", forward);
    ThrowVisible("butts", back || forward);
    // The list's own changes are no input of the HUD.
    layout->ClearRequests();
    layout->Update(0.0f);
    layout->Update(0.0f);
}
