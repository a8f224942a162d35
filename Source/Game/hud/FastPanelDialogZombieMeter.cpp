// The heads-up display's zombie meter of the Halloween nights and the endings of its
// skeleton-drawn buttons: the banner "zombie_score" arrives large in the middle of the dimmed
// screen, flies into the meter, counts the night's kills against their target, plays each star
// earned and, after the third, flies back to the middle for its finale and goes.
#include "Source/Game/dwarves/CharLevels.h"
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/hud/IHudHost.h"
#include "Source/Game/hud/SpineButton.h"
#include "Source/Game/hud/SpineLayoutManager.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/render/MiniMap.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/saves/GameSettings.h"
#include "core/Container.h"
#include "framework/engDraw.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutAnimation.h"

namespace
{
// The banner is registered, looked up and recognised in the callbacks under this one key.
const HashString kZombieScore("zombie_score");
// The night: the day phases of the dusk's end and of the dark.
constexpr int32_t kNightFirst = 2;
// Both ends belong to the night, so the meter is allowed in phases 2 and 3.
constexpr int32_t kNightLast = 3;
constexpr int32_t kAllStars = 3;
// The arrival banner shows from this colony level on.
constexpr int32_t kArrivalLevelAbove = 7;
// The banner's scale inside the meter, relative to its size in the middle of the screen.
constexpr float kMeterScale = 0.39f;
constexpr float kFlightTime = 1.0f;
constexpr float kStarPause = 1.0f;
// The numbers fade in after the banner has landed.
constexpr float kNumbersDelay = 0.8f;
// Counted from the end of the arrival, the fade runs from 0.8 to 1.3 seconds, while the flight
// takes 1.0.
constexpr float kNumbersFade = 0.5f;

vec2f ScreenCentre()
{
    const vec2i size = engGetScreenSize();
    return vec2f(static_cast<float>(size.x) * 0.5f, static_cast<float>(size.y) * 0.5f);
}

// Adds one eased track for a single number such as scale or alpha; the overload below does the
// same for positions. Tracks on one animation each have their own delay and time, so a flight can
// move and scale at once.
void Track(engLayoutAnimation& animation, int32_t kind, float from, float to, float delay, float time)
{
    engLayoutAnimation::Value* track = animation.AddTrack(kind, "SineOut");
    track->SetBegin(from);
    track->SetEnd(to);
    track->SetDelay(delay);
    track->SetTime(time);
}

void Track(engLayoutAnimation& animation, int32_t kind, const vec2f& from, const vec2f& to, float delay, float time)
{
    engLayoutAnimation::Value* track = animation.AddTrack(kind, "SineOut");
    track->SetBegin(from);
    track->SetEnd(to);
    track->SetDelay(delay);
    track->SetTime(time);
}

IHudHost::ZombiePrize CurrentPrize()
{
    const IHudHost* host = IHudHost::Get();
    // Without a host the default prize stands in, so callers need no null check.
    return host ? host->GetZombiePrize() : IHudHost::ZombiePrize{};
}

void SetStarsChanged(bool on)
{
    if (IHudHost* host = IHudHost::Get())
        host->SetZombieStarsChanged(on);
}

void Dim(bool on)
{
    if (IHudHost* host = IHudHost::Get())
        host->FadeScreen(on);
}

// The banner is looked up on each use instead of being kept, because RemoveZombieMeter can take it
// out of the registry between two callbacks.
SpineButton* ZombieScore()
{
    SpineLayoutManager* registry = SpineLayoutManager::InstanceIfExists();
    return registry ? registry->Find(kZombieScore) : nullptr;
}

void PlayZombieScore(const char* animation, bool loop, float delay)
{
    // With no banner registered the call does nothing, so it may be made before the banner exists
    // or after it is gone.
    if (SpineButton* banner = ZombieScore())
        banner->Play(HashString(animation), loop ? 1 : 0, delay);
}
} // namespace

// Animated positions are relative to the element's parent, so screen points have to be converted
// before they go into a track. Without a parent the point is used as it is.
vec2f FastPanelDialog::InParentOf(const engLayoutObject* element, const vec2f& world)
{
    vec2f local = world;
    if (const engLayoutObject* parent = element ? element->GetParent() : nullptr)
        parent->WorldToLocal(local, world);
    return local;
}

void FastPanelDialog::MakeZombieScore(engLayoutObject* anchor, engLayoutObject* drawnWith, bool withEvents)
{
    auto* banner = new SpineButton(anchor, kZombieScore, String());
    // The end of an animation is what moves the meter from stage to stage, so this listener is set
    // for both ways of showing it.
    banner->SetFinishedListener(new Container<FastPanelDialog, void(const HashString&, const HashString&)>(
        this, &FastPanelDialog::OnSpineAnimationEnd));
    // Events carry the sounds, and only the banner that arrives on stage asks for them.
    if (withEvents)
        banner->SetEventListener(new Container<FastPanelDialog, void(const HashString&, const HashString&)>(
            this, &FastPanelDialog::OnZombieScoreEvent));
    banner->SetDrawnWith(drawnWith);
    SpineLayoutManager::Instance()->Add(kZombieScore, banner);
}

void FastPanelDialog::RemoveZombieMeter()
{
    // Clearing the flag lets the meter be shown again, on a later night for example.
    m_zombieMeterShown = false;
    if (SpineLayoutManager* registry = SpineLayoutManager::InstanceIfExists())
        registry->Remove(kZombieScore);
    ThrowVisible("zombie_meter", false);
}

void FastPanelDialog::UpdateZombieMeter()
{
    Count("UpdateZombieMeter");
    const IHudHost::ZombiePrize prize = CurrentPrize();
    const IGameWorld* world = IGameWorld::Of(CurrentWorld);
    // Without a world the phase is 0, which is outside the night, so the meter is taken down.
    const int32_t phase = world ? world->GetDayPhase() : 0;
    if (!prize.active || phase < kNightFirst || phase > kNightLast)
    {
        // The flag keeps the removal to one call, although this branch may be reached on many
        // updates.
        if (m_zombieMeterShown)
        {
            SetStarsChanged(false);
            RemoveZombieMeter();
        }
        return;
    }
    // The prize is a copy, so raising the flag on the host further down does not change it; this
    // local is raised alongside.
    bool starsChanged = prize.starsChanged;
    // With all stars earned the meter is not shown anew, so it stays away after its finale even if
    // the night goes on.
    if (!m_zombieMeterShown && prize.stars < kAllStars)
    {
        m_zombieMeterShown = true;
        MakeZombieScore(FindElement("zombie_meter_target"), FindElement("zombie_meter_banner"), false);
        // The meter that shows quietly starts on the animation of the stars already earned.
        SetStarsChanged(true);
        starsChanged = true;
        for (const char* number : {"zombie_meter1", "zombie_meter2"})
            if (engLayoutObject* element = FindElement(number))
                element->SetAlpha(1.0f);
        ThrowVisible("zombie_meter", true);
        SetWaveBar(false, 0.0f, 0.0f);
    }
    if (starsChanged)
    {
        // The flag is lowered before playing, so each change starts its animation once and does
        // not restart it on the next update.
        SetStarsChanged(false);
        switch (prize.stars)
        {
        // The star animations play once, and OnSpineAnimationEnd then picks the follow-up. Only
        // the state without stars starts directly on a loop.
        case 3: PlayZombieScore("3_star", false, 0.0f); break;
        case 2: PlayZombieScore("2_star", false, 0.0f); break;
        case 1: PlayZombieScore("1_star", false, 0.0f); break;
        default: PlayZombieScore("0_star_idle", true, 0.0f); break;
        }
    }
    // The numbers are sent on every update of the night, not only when a star is earned.
    ThrowValue("zombie_meter1", engRequestParam(prize.kills));
    ThrowValue("zombie_meter2", engRequestParam(prize.target));
}

void FastPanelDialog::ShowZombieMeterArrival()
{
    const IHudHost::ZombiePrize prize = CurrentPrize();
    const CharLevels* levels = CharLevels::InstanceIfExists();
    const int32_t level = levels ? levels->GetLevel() : 0;
    // The arrival needs a level of 8 or more; without CharLevels the level is 0 and it is skipped.
    // A meter already on show is not interrupted.
    if (m_zombieMeterShown || prize.stars >= kAllStars || level <= kArrivalLevelAbove)
        return;
    // Set at once, this keeps UpdateZombieMeter from making a second banner under the same key
    // while the arrival plays.
    m_zombieMeterShown = true;
    engLayoutObject* ontop = FindElement("zombie_meter_banner_ontop");
    if (ontop)
    {
        // The element is put at full size in the middle and its transform updated before the
        // banner is anchored to it, so that the banner does not start from an older place.
        ontop->SetScale(1.0f);
        ontop->SetWorldPosition(ScreenCentre());
        ontop->UpdateTransform();
    }
    MakeZombieScore(ontop, ontop, true);
    for (const char* number : {"zombie_meter1", "zombie_meter2"})
        if (engLayoutObject* element = FindElement(number))
            element->SetAlpha(0.0f);
    PlayZombieScore("arrive", false, 0.0f);
    Dim(true);
    ThrowVisible("zombie_meter", true);
    SetWaveBar(false, 0.0f, 0.0f);
    ThrowValue("zombie_meter1", engRequestParam(prize.kills));
    ThrowValue("zombie_meter2", engRequestParam(prize.target));
}

void FastPanelDialog::HideZombieMeter()
{
    // The meter may be hidden in the middle of the arrival or the finale, when the screen is
    // dimmed, so the dimming is lifted here as well.
    Dim(false);
    RemoveZombieMeter();
}

// Runs the stages by the name of the animation that ended: "arrive" leads to "0_star_idle",
// "1_star" and "2_star" to their own idle loops, and "3_star" through "3_star_final" and
// "3_star_idle" to the removal.
void FastPanelDialog::OnSpineAnimationEnd(const HashString& animation, const HashString& button)
{
    // Any registered button returns to its looping idle after a push. There is no return here, so
    // a push on the minimap button also reaches the branch below.
    if (animation == HashString("push"))
        if (SpineLayoutManager* registry = SpineLayoutManager::InstanceIfExists())
            if (SpineButton* pressed = registry->Find(button))
                pressed->Play(HashString("idle"), 1, 0.0f);
    if (button == HashString("minimap_but"))
    {
        // The minimap takes the place of its button, and the open state is written to the
        // settings.
        MiniMap::Instance()->SetVisible(true);
        ThrowVisible("minimap_but", false);
        GameSettings::SetMinimapOpen(true);
        return;
    }
    if (button != kZombieScore)
        return;
    engLayout* layout = GetLayout();
    engLayoutObject* ontop = FindElement("zombie_meter_banner_ontop");
    engLayoutObject* target = FindElement("zombie_meter_target");
    if (animation == HashString("1_star"))
        PlayZombieScore("1_star_idle", true, 0.0f);
    else if (animation == HashString("2_star"))
        PlayZombieScore("2_star_idle", true, 0.0f);
    else if (animation == HashString("3_star"))
    {
        // The full meter's banner flies back to the middle of the dimmed screen for its finale.
        Dim(true);
        // The pause of one second equals the flight time, so the finale starts as the banner
        // reaches the middle.
        PlayZombieScore("3_star_final", false, kStarPause);
        for (const char* number : {"zombie_meter1", "zombie_meter2"})
            if (engLayoutObject* element = FindElement(number))
                element->SetAlpha(0.0f);
        if (SpineButton* banner = ZombieScore())
        {
            // The banner moves over to the element on top before the flight, since that element is
            // the one being animated.
            banner->SetAnchor(ontop);
            banner->SetDrawnWith(ontop);
        }
        if (ontop)
        {
            // The flight starts where the meter's target is, converted to the space of the element
            // on top. Without a target it starts from that element's own position.
            const vec2f from = target ? InParentOf(ontop, target->GetWorldPosition()) : ontop->GetPosition();
            engLayoutAnimation flight;
            Track(flight, engLayoutAnimation::kScale, kMeterScale, 1.0f, 0.0f, kFlightTime);
            Track(flight, engLayoutAnimation::kPos, from, InParentOf(ontop, ScreenCentre()), 0.0f, kFlightTime);
            layout->AddAnimation(flight, false, ontop);
        }
    }
    else if (animation == HashString("3_star_final"))
        PlayZombieScore("3_star_idle", true, kStarPause);
    else if (animation == HashString("3_star_idle"))
    {
        Dim(false);
        RemoveZombieMeter();
    }
    else if (animation == HashString("0_star_idle"))
    {
        if (SpineButton* banner = ZombieScore())
        {
            // After the first round of the idle the banner passes from the flown element to the
            // meter's own. Later rounds set the same values again, and a meter shown quietly has
            // had them from the start.
            banner->SetAnchor(target);
            banner->SetDrawnWith(FindElement("zombie_meter_banner"));
        }
    }
    else if (animation == HashString("arrive"))
    {
        // The banner shrinks into the meter; the numbers fade in once it has landed.
        Dim(false);
        // The idle is held back by the length of the flight.
        PlayZombieScore("0_star_idle", true, kStarPause);
        if (ontop)
        {
            engLayoutAnimation flight;
            // This is the finale's flight in reverse, shrinking from 1 to 0.39 on the way to the
            // target. Without a target the banner shrinks where it is.
            Track(flight, engLayoutAnimation::kScale, 1.0f, kMeterScale, 0.0f, kFlightTime);
            Track(flight, engLayoutAnimation::kPos, ontop->GetPosition(),
                  target ? InParentOf(ontop, target->GetWorldPosition()) : ontop->GetPosition(), 0.0f, kFlightTime);
            layout->AddAnimation(flight, false, ontop);
        }
        for (const char* number : {"zombie_meter1", "zombie_meter2"})
            if (engLayoutObject* element = FindElement(number))
            {
                engLayoutAnimation fade;
                Track(fade, engLayoutAnimation::kFade, 0.0f, 1.0f, kNumbersDelay, kNumbersFade);
                layout->AddAnimation(fade, false, element);
            }
    }
}

void FastPanelDialog::OnZombieScoreEvent(const HashString& event, const HashString& button)
{
    if (button != kZombieScore)
        return;
    // Events other than these three give no sound.
    const char* sound = event == HashString("hit")   ? "hit_zombie_score"
                        : event == HashString("z")   ? "hit_zombie"
                        : event == HashString("end") ? "complete_zombie_score"
                                                     : nullptr;
    if (sound)
        Sounds::Instance()->Play(String(sound), vec2f(0.0f, 0.0f), vec2f(0.0f, 0.0f));
}
