// The level choice window: its layout, the buttons, the slides and the unlock of the next level.
#include "Source/Game/menus/ChooseLevelDialog.h"

#include "Source/Game/menus/IMenuHost.h"
#include "Source/Game/saves/GameSaves.h"
#include "Source/Game/saves/Profile.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/PlanetTypes.h"
#include "Tarnex/portable/Portable.h"
#include "core/HashString.h"
#include "core/XmlLoader.h"
#include "core/XmlParam.h"
#include "framework/engCallMethodTimer.h"
#include "framework/engDraw.h"
#include "framework/engLocal.h"
#include "framework/engTimerManager.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutAnimation.h"
#include "framework/layout/engLayoutEffect.h"
#include "framework/layout/engLayoutImage.h"
#include "framework/layout/engLayoutImageScroll.h"
#include "framework/layout/engLayoutSpine.h"
#include "framework/layout/engLayoutText.h"
#include "framework/layout/engRequest.h"

#include <cmath>
#include <limits>

namespace
{
// Pages through a slot's levels and starts, continues or replays the one at m_position. A click
// moves m_position first and then begins a slide in two halves, which Update drives: each stage
// waits until the layout has no running animation, and m_slideNext, m_slidePrev and m_afterSlide
// record which stage is due. RefreshLevelInfo writes texts and buttons at once but leaves the
// planet to Update while a slide is pending. A won level takes the same path through
// UnlockNextLevel and a timer, with unlockPending on its entry adding the padlock's unlock at the
// end.
const uint32_t kOk = HashString("ok").Hash();
constexpr const char* kStars[] = {"stars1", "stars2", "stars3"};
constexpr float kSmallPlanet = 0.3f;
constexpr float kFadedPlanet = 0.2f;
constexpr float kStarSpeed = 50.0f;
// Where the outgoing planet ends, as an x offset. The sign gives the direction: paging on moves
// the planets towards smaller x, paging back towards larger x.
constexpr float kPrevOut = 200.0f;
constexpr float kNextOut = -550.0f;
// Where the incoming planet starts, from its centre.
constexpr float kNextIn = 200.0f;
constexpr float kPrevIn = -550.0f;
// The 550-unit half of either slide takes the long time and the 200-unit half the short one:
// "next" goes out in 0.5 s and comes in over 0.25 s, "prev" the other way round.
constexpr float kShortSlide = 0.25f;
constexpr float kLongSlide = 0.5f;
constexpr float kPadlockFadeDelay = 1.5f;
constexpr float kPadlockFadeTime = 0.5f;

// Does nothing when the element is absent or is not a text, so callers pass FindElement's result
// unchecked.
void SetArgument(engLayoutObject* object, int32_t n, const std::u16string& text)
{
    if (auto* shown = dynamic_cast<engLayoutText*>(object))
        shown->SetArgument(n, text);
}

// A completed click: an "unclick" of a button the pointer still lies over.
bool IsClick(const engRequest& request)
{
    std::string event;
    return request.id == engLayoutObject::kRequestEvent && request.sender && request.value.ToString(event) &&
           engLayoutObject::SameText(event, "unclick") && request.sender->IsHovered();
}

// A null begin leaves the track's start value unset; the scale track of SlideOut uses this, as the
// planet's scale differs from level to level.
void AddTrack(engLayoutAnimation& animation, int32_t kind, const char* easing, const vec2f* begin, const vec2f& end,
              float seconds)
{
    engLayoutAnimation::Value* track = animation.AddTrack(kind, easing);
    if (begin)
        track->SetBegin(*begin);
    track->SetEnd(end);
    track->SetDelay(0.0f);
    track->SetTime(seconds);
}

// The single-number form; with hasBegin false the begin argument is ignored and no start value is
// set.
void AddTrack(engLayoutAnimation& animation, int32_t kind, const char* easing, float begin, float end, float seconds,
              bool hasBegin = true)
{
    engLayoutAnimation::Value* track = animation.AddTrack(kind, easing);
    if (hasBegin)
        track->SetBegin(begin);
    track->SetEnd(end);
    track->SetDelay(0.0f);
    track->SetTime(seconds);
}
} // namespace

ChooseLevelDialog::ChooseLevelDialog() : Dialog(String("choose_level"), true, false)
{
    const vec2i screen = engGetScreenSize();
    const float w = static_cast<float>(screen.x);
    const float h = static_cast<float>(screen.y);
    Realign();
    if (engLayoutObject* sky = FindElement("sky"))
    {
        sky->SetPosition(vec2f(w / 2, h / 2));
        sky->SetSize(vec2f(w, h));
    }
    const float scroll[] = {0.0f, 100.0f, 200.0f};
    for (int i = 0; i < 3; ++i)
        if (engLayoutObject* strip = FindElement(kStars[i]))
        {
            const float s = strip->GetSize().y;
            // Stacks the strips from the top edge, each centred half its own height below the one
            // before it ends: with strips 100 high the centres lie at y 50, 150 and 250.
            strip->SetPosition(vec2f(w / 2, (static_cast<float>(i) + 0.5f) * s));
            strip->SetSize(vec2f(w, s));
            // The second and third strips start scrolled by 100 and 200, so the three do not begin
            // at the same scroll position; the first keeps its own.
            if (auto* scrolling = dynamic_cast<engLayoutImageScroll*>(strip); scrolling && i > 0)
                scrolling->SetScrollPosition(scroll[i]);
        }
}

ChooseLevelDialog::~ChooseLevelDialog()
{
    // The timer holds a plain pointer to this window, so it must be gone before the window is.
    engTimerManager::Instance()->Remove(HashString(kNextPlanetTimer));
    ClearLevels();
    m_icons.clear();
}

const LevelEntry* ChooseLevelDialog::GetShownEntry() const
{
    if (m_position < 0 || m_position >= static_cast<int32_t>(m_levels.size()))
        return nullptr;
    return &m_levels[static_cast<size_t>(m_position)];
}

void ChooseLevelDialog::Show()
{
    // -1 means no slot was set. Once filled in, the slot stays for later calls, even if the
    // profile's current slot changes.
    if (m_slot == -1)
        m_slot = Profile::Instance()->GetCurrentSlot();
    Dialog::Show();
    LoadPlanetIcons();
    if (const engLayoutObject* planet = FindElement("planet"))
    {
        // Must be read before RefreshLevelInfo below, which reaches ShowPlanet and writes a scale
        // multiplied by the level's own factor. Both slide halves and ShowPlanet build on these
        // base values.
        m_planetBaseScale = planet->GetScale();
        m_planetBaseCentre = planet->GetPosition();
    }
    LoadLevels();
    RefreshLevelInfo();
    GetLayout()->SetPosition(vec2f(0.0f, 0.0f));
}

void ChooseLevelDialog::Reload()
{
    LoadLevels();
    RefreshLevelInfo();
}

// The upper bound is 2^31, which a float holds exactly; the largest 32-bit integer would round up
// to it. The largest float below the bound is 2147483520, which still fits. So 59.9 gives 59,
// while NaN, infinity and -1 give 0.
int32_t ChooseLevelDialog::ElapsedSeconds(float elapsed)
{
    // Whole seconds that a 32-bit count holds; anything else would truncate undefined.
    if (!std::isfinite(elapsed) || elapsed < 0.0f || elapsed >= 2147483648.0f)
        return 0;
    return static_cast<int32_t>(elapsed);
}

// Only pads, never cuts: 7 gives "07" and 123 stays "123". The sign is not considered, so the
// value should be 0 or more, as ElapsedSeconds ensures for its callers here.
std::u16string ChooseLevelDialog::TwoDigits(int32_t value)
{
    const std::u16string digits = Utf8ToWideString(std::to_string(value));
    return value >= 10 ? digits : u"0" + digits;
}

void ChooseLevelDialog::RefreshLevelInfo()
{
    const LevelEntry* shown = GetShownEntry();
    if (!shown)
        return;
    const LevelEntry& e = *shown;
    // While a slide's first half runs, the outgoing planet must keep its picture; Update calls
    // ShowPlanet once the incoming half begins. This is why the slide functions set their flag
    // before this method is called.
    if (!m_slideNext && !m_slidePrev)
        ShowPlanet();
    const auto find = [this](const char* name) { return FindElement(name); };
    const auto visible = [&](const char* name, bool on) {
        if (engLayoutObject* object = find(name))
            object->SetVisible(on);
    };
    const auto enabled = [&](const char* name, bool on) {
        if (engLayoutObject* object = find(name))
            object->SetEnabled(on);
    };
    enabled("replay", e.hasSave);
    visible("leave", false);
    // The position counts from 0, the number shown from 1.
    SetArgument(find("name"), 1, Utf8ToWideString(std::to_string(m_position + 1)));
    SetArgument(find("name"), 2, Utf8ToWideString(e.name));
    visible("elapsed", e.hasSave);
    const int32_t seconds = ElapsedSeconds(e.elapsed);
    // Hours and minutes, seconds dropped: 7384 s gives 7384 / 3600 = 2 and 7384 % 3600 / 60 = 184
    // / 60 = 3, shown as "02" and "03". Hours are not wrapped at 24.
    SetArgument(find("elapsed"), 1, TwoDigits(seconds / 3600));
    SetArgument(find("elapsed"), 2, TwoDigits(seconds % 3600 / 60));
    visible("prev", m_position > 0);
    // Both arrows vanish at their end of the list: with six levels, position 0 hides "prev" and
    // position 5 hides "next".
    visible("next", m_position < static_cast<int32_t>(m_levels.size()) - 1);
    // Difficulty counts from 1 and the icons from 0, so difficulty 2 shows only child 1. A value
    // without a matching icon hides them all.
    if (const engLayoutObject* marks = find("difficult_icons"))
        for (int i = 0; i < marks->GetChildCount(); ++i)
            marks->GetChild(i)->SetVisible(i == e.difficulty - 1);
    visible("normal_but_bg", true);
    visible("restart", true);
    // The start and continue groups exclude each other: a level with a saved world offers to
    // continue, one without offers to start.
    visible("start_group", !e.hasSave);
    enabled("start", e.unlocked);
    enabled("start_eff", e.unlocked);
    visible("continue_group", e.hasSave);
    // A locked level keeps its start button visible but disabled, with the label greyed to match.
    if (engLayoutObject* label = find("start_text"))
        label->SetColor(e.unlocked ? Color4i{255, 255, 255, 255} : Color4i{165, 173, 179, 255});

    std::string sizeKey;
    // The size's text key comes from the "local" value of the template under "sizes/". Without the
    // loader the key stays empty.
    if (const XmlLoader* loader = XmlLoader::InstanceIfExists())
    {
        const std::string path = "sizes/" + e.sizeTemplate;
        sizeKey =
            XmlParam::GetString(XmlParam::FindByPath(loader->templates.RootElement(), path.c_str()), "local", String())
                .c_str();
    }
    SetArgument(find("size"), 1, Localize(sizeKey));
    const PlanetTypes* planets = PlanetTypes::Instance();
    const int32_t planet = planets->FindIdByName(HashString(e.planetType.c_str()).Hash());
    SetArgument(find("world_type"), 1, Localize(planets->GetNameById(planet).c_str()));
    // Anything other than "low" or "high" counts as normal humidity; the landscape below falls
    // back to plain in the same way.
    const char* humidity = e.humidityTemplate == "low"    ? "HumLow"
                           : e.humidityTemplate == "high" ? "HumHigh"
                                                          : "HumNormal";
    SetArgument(find("humidity"), 1, Localize(humidity));
    const char* topo = e.landscapeTemplate == "mountains" ? "TopoMountain"
                       : e.landscapeTemplate == "hills"   ? "TopoHills"
                                                          : "TopoPlain";
    SetArgument(find("topo"), 1, Localize(topo));
    SetArgument(find("fauna"), 1, Utf8ToWideString(e.vegetationTemplate));
    SetArgument(find("diff"), 1, Utf8ToWideString(e.difficultyText));
}

void ChooseLevelDialog::ShowPlanet()
{
    const LevelEntry* shown = GetShownEntry();
    if (!shown)
        return;
    if (auto* planet = dynamic_cast<engLayoutImage*>(FindElement("planet")))
    {
        planet->SetImage(shown->image, 0);
        planet->SetScale(m_planetBaseScale * shown->planetScale);
    }
    if (auto* padlock = dynamic_cast<engLayoutSpine*>(FindElement("padlock_spine")))
    {
        // A level whose unlock is still to be played already counts as unlocked, so unlockPending
        // keeps its padlock in view until the animation has run.
        padlock->SetVisible(!shown->unlocked || shown->unlockPending);
        // Puts back the looping idle state, since the unlock sequence in Update leaves the spine
        // with another animation and no loop.
        padlock->SetLoop(true);
        padlock->SetStop(false);
        padlock->SetAnimation("main");
    }
    else if (engLayoutObject* other = FindElement("padlock_spine"))
    {
        // A padlock element that is not a spine has no animation to set but follows the same
        // visibility rule.
        other->SetVisible(!shown->unlocked || shown->unlockPending);
    }
}

uint32_t ChooseLevelDialog::OnRequest(const engRequest& request)
{
    if (!IsClick(request))
        return 0;
    const std::string& name = request.sender->GetVar();
    const int32_t count = static_cast<int32_t>(m_levels.size());
    if (engLayoutObject::SameText(name, "next"))
    {
        // The arrow is hidden at the end of the list, yet the bound is checked again here so that
        // m_position stays on an entry.
        if (m_position < count - 1)
        {
            ++m_position;
            // The slide must begin before the refresh: it sets the flag that stops
            // RefreshLevelInfo from swapping the planet's picture too early.
            SlideToNext();
            RefreshLevelInfo();
        }
    }
    else if (engLayoutObject::SameText(name, "prev"))
    {
        if (m_position > 0)
        {
            --m_position;
            SlideToPrevious();
            RefreshLevelInfo();
        }
    }
    else if (engLayoutObject::SameText(name, "start"))
    {
        StartLevel();
        return kOk;
    }
    else if (engLayoutObject::SameText(name, "continue"))
    {
        // Returns no "ok" here, unlike "start": loading may wait for an answer, and ContinueLevel
        // sets the result itself when it succeeds.
        ContinueLevel();
    }
    else if (engLayoutObject::SameText(name, "replay"))
    {
        if (IMenuHost* host = IMenuHost::Get())
            host->AskRestartLevel();
    }
    return 0;
}

void ChooseLevelDialog::StartLevel()
{
    const LevelEntry* shown = GetShownEntry();
    if (!shown)
        return;
    // The entry's index counts from 0, level numbers from 1.
    const int32_t level = shown->index + 1;
    // The slot becomes current before the host is asked to start the level.
    Profile::Instance()->SetCurrentSlot(m_slot);
    // The running game's header, if there is one, must carry the new number too: UnlockNextLevel
    // later compares it with the highest opened level.
    if (LevelConfig* config = LevelConfig::InstanceIfExists(); config && config->GetHeader())
        config->GetHeader()->levelNumber = level;
    if (IMenuHost* host = IMenuHost::Get())
    {
        host->SetCurrentLevel(level);
        host->StartLevel(false, false);
    }
}

void ChooseLevelDialog::ContinueLevel()
{
    const LevelEntry* shown = GetShownEntry();
    IMenuHost* host = IMenuHost::Get();
    if (!shown || !host)
        return;
    const int32_t level = shown->index + 1;
    Profile::Instance()->SetCurrentSlot(m_slot);
    host->SetCurrentLevel(level);
    // The answer may come later (after the question about the mods): the window keeps itself.
    Ref<Dialog> keep(this);
    // The callback captures the level number by value, because the entry belongs to a list that
    // can be read again before the answer arrives. The host is fetched anew for the same reason:
    // it may have changed or gone. The window gets "ok" only if the answer was yes and the slot
    // loaded; otherwise it stays without a result.
    host->LoadWithMods([keep, level](bool load) {
        IMenuHost* answering = IMenuHost::Get();
        if (load && answering && answering->LoadSlot(true, level))
            keep->SetResult(HashString("ok"));
    });
}

void ChooseLevelDialog::SlideOut(float offset, float seconds, float starSpeed)
{
    // Set already at the start of the outgoing half. Update tests the slide flags first, so this
    // takes effect only after the incoming half has ended too.
    m_afterSlide = true;
    engLayoutAnimation animation;
    AddTrack(animation, engLayoutAnimation::kMoveX, "SineOut", 0.0f, offset, seconds);
    const vec2f small(kSmallPlanet, kSmallPlanet);
    AddTrack(animation, engLayoutAnimation::kScale, "SineOut", nullptr, small, seconds);
    AddTrack(animation, engLayoutAnimation::kFade, "SineOut", 0.0f, kFadedPlanet, seconds, false);
    GetLayout()->AddAnimation(animation, false, std::string_view("planet"));
    engLayoutImageScroll* strips[3] = {};
    for (int i = 0; i < 3; ++i)
        strips[i] = dynamic_cast<engLayoutImageScroll*>(FindElement(kStars[i]));
    // The strips scroll together or not at all; one missing strip leaves the others still.
    if (strips[0] && strips[1] && strips[2])
        for (engLayoutImageScroll* strip : strips)
        {
            strip->SetSpeed(starSpeed);
            strip->SetPlay(true);
        }
    if (engLayoutObject* effect = FindElement("eff"))
    {
        if (auto* particles = dynamic_cast<engLayoutEffect*>(effect))
            particles->SetPlay(false);
        effect->SetVisible(false);
    }
}

// Starts from the resting centre plus the offset, wherever the outgoing half ended: with the
// centre at x 640, "next" moves from 840 to 640. The scale grows from 0.3 to the base scale times
// the level's factor, the same value ShowPlanet sets, so the planet does not jump when the
// animation ends.
void ChooseLevelDialog::SlideIn(float offset, float seconds)
{
    const LevelEntry* shown = GetShownEntry();
    const float scale = shown ? shown->planetScale : 1.0f;
    engLayoutAnimation animation;
    const vec2f from(m_planetBaseCentre.x + offset, m_planetBaseCentre.y);
    AddTrack(animation, engLayoutAnimation::kPos, "SineIn", &from, m_planetBaseCentre, seconds);
    const vec2f small(kSmallPlanet, kSmallPlanet);
    AddTrack(animation, engLayoutAnimation::kScale, "SineIn", &small, m_planetBaseScale * scale, seconds);
    AddTrack(animation, engLayoutAnimation::kFade, "SineIn", 0.0f, 1.0f, seconds);
    GetLayout()->AddAnimation(animation, false, std::string_view("planet"));
}

void ChooseLevelDialog::SlideToNext()
{
    m_slideNext = true;
    SlideOut(kNextOut, kLongSlide, -kStarSpeed);
}

void ChooseLevelDialog::SlideToPrevious()
{
    m_slidePrev = true;
    SlideOut(kPrevOut, kShortSlide, kStarSpeed);
}

// Undoes what SlideOut changed around the planet: the effect plays and shows again, and the strips
// stop.
void ChooseLevelDialog::FinishSlide()
{
    if (engLayoutObject* effect = FindElement("eff"))
    {
        if (auto* particles = dynamic_cast<engLayoutEffect*>(effect))
            particles->SetPlay(true);
        effect->SetVisible(true);
    }
    for (const char* name : kStars)
        if (auto* strip = dynamic_cast<engLayoutImageScroll*>(FindElement(name)))
            strip->SetPlay(false);
}

// Takes at most one stage per call: second half of a slide, end of the slide, end of the unlock.
// The order of the tests matters, as m_afterSlide is already set while a slide flag is.
uint32_t ChooseLevelDialog::Update(float dt)
{
    // Sampled once, before any stage adds an animation. It is out of date after that, which is why
    // each stage that starts one returns at once instead of falling through to the next test.
    const bool animating = GetLayout()->HasAnimations();
    if (m_slideNext && !animating)
    {
        SlideIn(kNextIn, kShortSlide);
        // The picture changes here, between the halves, when the old planet is small and faded.
        ShowPlanet();
        m_slideNext = false;
        return Dialog::Update(dt);
    }
    if (m_slidePrev && !animating)
    {
        SlideIn(kPrevIn, kLongSlide);
        ShowPlanet();
        m_slidePrev = false;
        return Dialog::Update(dt);
    }
    LevelEntry* shown = m_position >= 0 && m_position < static_cast<int32_t>(m_levels.size())
                            ? &m_levels[static_cast<size_t>(m_position)]
                            : nullptr;
    if (m_afterSlide && !animating)
    {
        m_afterSlide = false;
        FinishSlide();
        if (shown && shown->unlockPending)
        {
            engLayoutAnimation fade;
            engLayoutAnimation::Value* track = fade.AddTrack(engLayoutAnimation::kFade, "SineIn");
            track->SetBegin(1.0f);
            track->SetEnd(0.0f);
            // The fade waits 1.5 s while the spine plays "unlock", then takes 0.5 s, so the
            // padlock is gone 2 s after the slide ends.
            track->SetDelay(kPadlockFadeDelay);
            track->SetTime(kPadlockFadeTime);
            GetLayout()->AddAnimation(fade, false, std::string_view("padlock_spine"));
            if (auto* padlock = dynamic_cast<engLayoutSpine*>(FindElement("padlock_spine")))
            {
                padlock->SetLoop(false);
                padlock->SetStop(false);
                padlock->SetAnimation("unlock");
            }
        }
        return Dialog::Update(dt);
    }
    if (shown && shown->unlockPending && !animating)
    {
        // Reached once the fade has ended. The flag must be cleared before ShowPlanet, which would
        // otherwise keep the padlock visible.
        shown->unlockPending = false;
        ShowPlanet();
    }
    return Dialog::Update(dt);
}

void ChooseLevelDialog::UnlockNextLevel()
{
    const int32_t next = m_position + 1;
    if (next < 0 || next >= static_cast<int32_t>(m_levels.size()))
        return;
    LevelConfig* config = LevelConfig::InstanceIfExists();
    GameSaveHeader* header = config ? config->GetHeader() : nullptr;
    // Only winning the level just past the highest opened one opens another: with openedLevel 2
    // and levelNumber 3 it becomes 3, while replaying level 2 changes nothing. The next entry must
    // also still be locked.
    if (!m_levels[static_cast<size_t>(next)].unlocked && header && header->levelNumber == header->openedLevel + 1)
    {
        // Raised before the save so that the written header holds the new value.
        ++header->openedLevel;
        if (IMenuHost* host = IMenuHost::Get())
            host->SaveSlotHeader();
        auto* timer = new engCallMethodTimer<ChooseLevelDialog>(HashString(kNextPlanetTimer), this,
                                                                &ChooseLevelDialog::OnNextPlanetTimer);
        engTimerManager::Instance()->StartTimer(timer, kNextPlanetDelay, 1, true);
    }
    // Runs even when no level was opened; only a position without a next level skips it.
    GameSaves::ReloadHeaders();
}

void ChooseLevelDialog::OnNextPlanetTimer()
{
    // The list is read again first, so that the next entry is seen as opened. The later steps
    // depend on this: reading may move the position, and the pending mark has to go on the new
    // entry.
    LoadLevels();
    ++m_position;
    if (m_position >= 0 && m_position < static_cast<int32_t>(m_levels.size()))
        m_levels[static_cast<size_t>(m_position)].unlockPending = true;
    // From here on it runs like a click on "next"; Update plays the unlock when the slide is over.
    SlideToNext();
    RefreshLevelInfo();
}
