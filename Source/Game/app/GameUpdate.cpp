// The running game's frame: the head that every frame runs (floating texts, fades, game speed,
// clocks), the play part after loading (dialog states, the in-world update, the camera, timed
// spawns, the auto-save) and the tail (play time, the mana message, the screen's leftovers and
// the flying pickups).
#include "Source/Game/app/Game.h"

#include "Source/Game/ai/PathSearchBudget.h"
#include "Source/Game/app/GameVersion.h"
#include "Source/Game/creatures/Creature.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/environment/Weather.h"
#include "Source/Game/hud/ActionMenu.h"
#include "Source/Game/hud/Dialog.h"
#include "Source/Game/hud/DialogManager.h"
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/hud/FlyAwayer.h"
#include "Source/Game/hud/Helper.h"
#include "Source/Game/hud/Messager.h"
#include "Source/Game/hud/SpineLayoutManager.h"
#include "Source/Game/menus/TutorialDialog.h"
#include "Source/Game/net/GameChat.h"
#include "Source/Game/net/HLK_Lobby.h"
#include "Source/Game/net/Lobby.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/render/SpineScreenMessage.h"
#include "Source/Game/saves/GameSettings.h"
#include "Source/Game/saves/Profile.h"
#include "Tarnex/src/IEngine.h"
#include "core/Config.h"
#include "framework/engBaseObject.h"
#include "framework/engInput.h"
#include "framework/engLog.h"
#include "framework/engParticleEmitterRef.h"
#include "framework/layout/engLayout.h"

#include <bit>
#include <cmath>

namespace
{
// The game states whose frame runs the in-world update (free play and the dialogs over it).
bool IsInWorldState(int32_t state)
{
    // A state missing from this list goes to UpdateMenuState instead, and its frame then has no
    // chat, camera, timed spawns or auto-save.
    switch (state)
    {
    case 0:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 10:
    case 11:
    case 13:
    case 23:
    case 27:
    case 31:
    case 32:
    case 34:
    case 36: return true;
    default: return false;
    }
}

// The camera's keyboard scroll speed, pixels per second.
constexpr float kKeyScrollSpeed = 1600.0f;
// A drag's glide stops below this squared speed and decays by this share per second.
constexpr float kGlideStopSquared = 2.0f;
// Used as a share of the velocity: a frame of 0.02 seconds takes off 2.5 * 0.02 = 5 percent.
constexpr float kGlideDecay = 2.5f;
// A drag resting longer than this (seconds of engine time) before its release leaves no glide.
constexpr float kRestTime = 0.02f;
constexpr float kRestTimeMobile = 0.05f;
// A controlled dwarf costs this much mana a second in a networked game; the camera follows it
// with this share per second.
constexpr float kControlManaCost = 0.3f;
// A frame of 0.02 seconds moves the camera 3 * 0.02 = 6 percent of the remaining way to the dwarf.
constexpr float kFollowRate = 3.0f;
// A camera drag steers a controlled dwarf once it is this far from the press (pixels).
constexpr int32_t kDragSteer = 50;
// The network message of a player's mana.
constexpr uint8_t kManaMessage = 94;
// Seconds of the menu sound's fade-out.
constexpr float kMenuSoundFade = 2.0f;
// A stopping trail of a flying pickup is done below this many live particles.
constexpr int32_t kTrailDoneParticles = 5;

// Dialogs answer with the hash of their result's name, so these are compared with what Update
// returns.
const uint32_t kResultOk = HashString("ok").Hash();
const uint32_t kResultCancel = HashString("cancel").Hash();
const uint32_t kResultOptions = HashString("options").Hash();

float EngineFrameTime(float fallback)
{
    IEngine* engine = engGetEngine();
    // Without an engine the caller's own frame time has to do.
    return engine ? engine->GetFrameTime() : fallback;
}

float EngineSeconds()
{
    IEngine* engine = engGetEngine();
    return engine ? engine->GetTotalTime() : 0.0f;
}

bool KeyHeld(int32_t a, int32_t b)
{
    const engInput* input = engInput::Instance();
    return input->GetKeyState(a) != 0 || input->GetKeyState(b) != 0;
}
} // namespace

void Game::Update(float dt)
{
    // Two times run through the frame: raw for windows, camera and fades, and scaled, raw times
    // the game speed, for the world. At speed 2 a frame of 0.016 seconds gives the world 0.032.
    const float raw = dt;
    // A zero frame is only logged; the update goes on with it.
    if (raw == 0.0f)
        engLog::Instance()->Write(engLogMessage(engLogError, std::string_view("deltaTime is zero")));
    // At most one floating text leaves a frame.
    for (size_t i = 0; i < m_flyAwayTexts.size(); ++i)
    {
        m_flyAwayTexts[i]->Update(raw);
        if (m_flyAwayTexts[i]->IsFinished())
        {
            // Leaving the loop right after the erase avoids using a shifted index. The texts
            // behind the removed one miss this frame's update.
            m_flyAwayTexts.erase(m_flyAwayTexts.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    if (m_fadeLayout)
        m_fadeLayout->Update(raw);
    UpdateFade(raw);
    ReportFinishedSaves();
    CheatMode = false;
    // Must come before scaled is computed, or a newly requested speed would act one frame late.
    UpdateGameSpeed();
    const float scaled = m_gameSpeed * raw;
    // The path search allowance is per frame, so it is renewed before anything in the world can
    // spend it.
    PathSearchBudget::Reset();
    FreePlayFlag = m_screens.GetScreenState() == kScreenPlay;
    // This clock goes on while the game is paused; WorldClock below stops for a pause or blocked
    // input.
    AchievementClock += scaled;
    SpineLayoutManager::Instance()->Update(raw);
    if (!m_screens.GetPaused() && !m_blockInput)
        WorldClock += scaled;
    // Without a world only the head of the frame has run.
    if (!m_world)
        return;
    // While loading, the loading step takes the place of the whole play part, tail included.
    if (m_start.IsLoading())
    {
        RunLoadingStep();
        UpdateLoadingWindows(raw);
        return;
    }
    UpdatePlay(raw, scaled);
}

void Game::UpdateGameSpeed()
{
    const Lobby* lobby = Lobby::Instance();
    const bool olderLayerInGame = m_networkMode == kNetworkOlderLobby && lobby && !lobby->IsDismissed() &&
                                  lobby->GetConnectionState() == Lobby::kStateInGame;
    // In the second layer the request never becomes the speed here. For a joined player it goes
    // the other way: the request copies the speed, so the two agree.
    if (m_networkMode == kNetworkSecondLayer)
    {
        // A joined player follows the host's speed, which the client sets.
        if (NetworkHelper::IsRemoteClient())
            m_requestedSpeed = m_gameSpeed;
        return;
    }
    if (olderLayerInGame)
    {
        // Only a request below 1.5 is raised, so the indicator is refreshed just in the frame of
        // the change.
        if (m_requestedSpeed < 1.5f)
        {
            m_requestedSpeed = 1.5f;
            if (m_hud)
                m_hud->UpdateSpeedIndicator();
        }
        return;
    }
    // Reached only outside the two network cases above: the player's request applies directly.
    m_gameSpeed = m_requestedSpeed;
}

void Game::UpdatePlay(float raw, float scaled)
{
    // The id is read and not cleared here, so the branch runs again each frame while it is set.
    if (const uint64_t lobbyId = PendingJoinLobbyId)
    {
        // An expedition lobby the listener handed on: the slot choice comes first at the start
        // menu; in free play the expedition's search joins it first (a search already under way
        // takes it up itself).
        if (m_screens.GetScreenState() == kScreenStartDialog)
            ShowSelectSlot();
        else if (m_screens.GetScreenState() == kScreenPlay)
        {
            // A dismissed lobby is removed first, and the instance is read again below because the
            // old pointer would be stale.
            if (Lobby* lobby = Lobby::Instance(); lobby && lobby->IsDismissed())
                Lobby::DestroyInstance();
            Lobby* lobby = Lobby::Instance();
            // A search under way is left alone; otherwise each frame would start another.
            if (!lobby || !lobby->IsSearching())
            {
                lobby = Lobby::CreateInstance();
                lobby->Join(lobbyId);
                lobby->SetGameIdentity(HLK_Lobby::ComputeDataHash(), FormatVersionString());
                // Started last, after the lobby's id and the game's identity have been given.
                lobby->Start();
            }
        }
    }
    // Regeneration follows the game speed, unlike the windows around it, which use real time.
    UpdateManaRegeneration(scaled);
    if (m_uiEmitter)
        m_uiEmitter->Update(raw);
    // The tutorial is updated before the state's own part, over menus and play alike. Only
    // "cancel" closes it, and it is hidden before the slot lets go of it.
    if (Dialog* tutorial = m_screens.Slot(kSlotTutorial).Get(); tutorial && tutorial->Update(raw) == kResultCancel)
    {
        tutorial->Hide();
        m_screens.Slot(kSlotTutorial).Reset();
    }
    // Each branch answers whether the tail still runs this frame; false leaves out play time,
    // messages, HUD, sounds and pickups.
    const bool tail = IsInWorldState(m_screens.GetScreenState()) ? UpdateInWorld(raw, scaled) : UpdateMenuState(raw);
    if (tail)
        UpdateTail(raw);
}

bool Game::UpdateMenuState(float raw)
{
    if (m_screens.GetScreenState() == kScreenInitial)
    {
        ShowStartMenu();
        return true;
    }
    // An open question takes the frame, so the start dialog beneath it is not updated.
    if (UpdateQuestionState(raw))
        return true;
    if (m_screens.GetScreenState() != kScreenStartDialog || !m_startDialog)
        return true;
    const uint32_t result = m_startDialog->Update(raw);
    if (result == kResultOptions)
    {
        // The start dialog is kept, not reset, so it is still there after the options.
        ShowOptions();
        return false;
    }
    if (result == kResultOk || result == kResultCancel)
    {
        // Both results close the dialog and enter play. Only "ok" also ends the menu sound,
        // unmutes, restores the camera and shows the HUD.
        if (result == kResultOk)
        {
            if (m_menuSound)
                Sounds::Instance()->FadeOutInstance(m_menuSound.Get(), kMenuSoundFade);
            // The fade is handed over first, since the reference is needed to name the sound.
            m_menuSound.Reset();
            Sounds::Instance()->SetMuted(false);
        }
        m_startDialog->SetShown(false);
        m_startDialog.Reset();
        // The menu drifted the camera over the sky; play opens on the view the world had, as a
        // world that starts (centred on its start) or loads (its saved view) brings it.
        if (result == kResultOk && m_world)
            m_world->SetCameraOffset(m_cameraBeforeMenu.x, m_cameraBeforeMenu.y);
        m_screens.SetScreenState(kScreenPlay);
        m_screens.SetPaused(0);
        if (result == kResultOk && m_hud)
            m_hud->SetShown(true);
        return false;
    }
    UpdateMenuBackground(raw);
    return true;
}

bool Game::PollDialogState(float raw) { return UpdateDialogState(raw); }

bool Game::UpdateInWorld(float raw, float scaled)
{
    // A false answer means the dialog state has used up the frame: the world stands still, but the
    // tail runs.
    if (!PollDialogState(raw))
        return true;
    GameChat::Instance()->Update(raw);
    UpdateScrollKeys();
    UpdateLevelUpState(raw);
    // Catches a menu sound still held when play was reached some other way. The reset makes the
    // fade start only once.
    if (m_menuSound && m_screens.GetScreenState() == kScreenPlay)
    {
        Sounds::Instance()->FadeOutInstance(m_menuSound.Get(), kMenuSoundFade);
        m_menuSound.Reset();
    }
    TutorialDialog::UpdateTriggers(0);
    if (m_networkMode == kNetworkOlderLobby)
    {
        const Lobby* lobby = Lobby::Instance();
        if (lobby && !lobby->IsDismissed() && lobby->GetConnectionState() != Lobby::kStateInGame &&
            lobby->IsWaitingRoom())
        {
            // The tail would update the HUD as well, so it is updated here and false is returned;
            // otherwise it would advance twice in a frame.
            if (m_hud)
                m_hud->Update(raw);
            return false;
        }
    }
    // UpdateScrollKeys has filled the control bytes by now. The camera part turns them into a
    // scroll, which ApplyCameraScroll then carries out.
    UpdateCamera(raw);
    ApplyCameraScroll();
    UpdateCameraMove(raw);
    // Networked and biome worlds never pause.
    if (IsNetworkGame() || IsBiome())
        m_screens.SetPaused(0);
    // Besides a pause or blocked input, the far zoom stops the world on devices other than
    // desktops; only the weather's paused update runs then.
    if (m_screens.GetPaused() || m_blockInput || (!GameSettings::IsDesktopDevice() && Scale::Instance()->IsFarZoom()))
        Weather::Instance()->UpdatePaused(scaled);
    else
        UpdateWorld(raw, scaled);
    m_cameraAnimation.UpdateAnimations(raw);
    // This and the auto-save count real time and also run while the world is paused.
    UpdateTimedSpawns(raw);
    UpdateAutosave(raw);
    return true;
}

void Game::UpdateScrollKeys()
{
    // Clearing all the bytes keeps a key held down as a dialog opens from scrolling on, and keeps
    // Ctrl shortcuts from moving the camera.
    if (m_screens.GetScreenState() != kScreenPlay || engInput::Instance()->IsCtrlDown())
    {
        m_input.GetState().controlBytes.fill(0);
        return;
    }
    // Bytes 0 and 1 are left and right, 2 and 3 up and down. Either of the two keys sets a byte.
    m_input.GetState().controlBytes[0] = KeyHeld('A', 0x25) ? 1 : 0;
    m_input.GetState().controlBytes[1] = KeyHeld('D', 0x27) ? 1 : 0;
    m_input.GetState().controlBytes[2] = KeyHeld('W', 0x26) ? 1 : 0;
    m_input.GetState().controlBytes[3] = KeyHeld('S', 0x28) ? 1 : 0;
}

void Game::UpdateCamera(float raw)
{
    // A controlled dwarf takes over the camera and the same control bytes, so neither key
    // scrolling nor a glide runs.
    if (GetSelectedWorker())
    {
        UpdateControlledDwarf(raw);
        return;
    }
    // The keys scroll by real frame time, not by the clamped one.
    const float t = EngineFrameTime(raw);
    vec2f scroll(0.0f, 0.0f);
    // The directions are summed, so two opposite keys cancel out.
    if (m_input.GetState().controlBytes[0])
        scroll.x += kKeyScrollSpeed * t;
    if (m_input.GetState().controlBytes[1])
        scroll.x -= kKeyScrollSpeed * t;
    if (m_input.GetState().controlBytes[2])
        scroll.y += kKeyScrollSpeed * t;
    if (m_input.GetState().controlBytes[3])
        scroll.y -= kKeyScrollSpeed * t;
    if (scroll.x != 0.0f || scroll.y != 0.0f)
        m_world->ScrollByPoint(scroll);

    // With no drag going on, the velocity left by the last one glides on until it is slow enough
    // to be set to exactly zero.
    if (!m_input.GetState().dragging)
    {
        vec2f& v = m_input.GetState().flingVelocity;
        if (v.x * v.x + v.y * v.y <= kGlideStopSquared)
            v = vec2f(0.0f, 0.0f);
        else
        {
            v = v - v * (t * kGlideDecay);
            // Only whole pixels are moved and the fraction is dropped: at t = 0.02 a velocity of
            // 950 moves 19 pixels and one below 50 moves none.
            m_world->ScrollBy(std::trunc(v.x * t), std::trunc(v.y * t));
        }
    }
    else if (!GameSettings::IsTwoTouchScroll())
    {
        const float rest = GameSettings::IsMobile() ? kRestTimeMobile : kRestTime;
        // The pointer still stands where the last pan put it and has rested too long. Dropping the
        // samples and the velocity keeps the release from throwing the camera.
        if (m_input.GetState().pointerPosition == m_input.GetState().panPosition &&
            EngineSeconds() - m_input.GetState().panTime > rest)
        {
            m_input.GetState().pointerSamples.clear();
            m_input.GetState().flingVelocity = vec2f(0.0f, 0.0f);
        }
    }
}

void Game::UpdateControlledDwarf(float raw)
{
    Worker* dwarf = GetSelectedWorker();
    // Deselects first, so that the character panel is refreshed without the dwarf. Each use
    // returns at once, as control is over.
    auto endControl = [this]() {
        SelectWorker(nullptr);
        if (m_hud)
            m_hud->UpdateCharacterPanel();
    };
    if (!dwarf->IsAlive() || !dwarf->IsControlled())
    {
        endControl();
        return;
    }
    if (IsNetworkGame())
    {
        // Mana is tested before this frame's cost is taken, so control ends in the frame after it
        // runs out.
        if (GetMana() <= 0.0f)
        {
            endControl();
            return;
        }
        SetMana(GetMana() - kControlManaCost * raw);
    }
    const float k = kFollowRate * raw;
    // The view is refreshed before its centre is read and again after the move, so the blend
    // starts from the current position and later code sees the new one.
    m_world->UpdateView();
    const vec2f centre = m_world->GetScreenCenterWorld();
    const vec2f position = dwarf->GetExactPosition();
    m_world->CenterCameraAt(vec2f(centre.x * (1.0f - k) + position.x * k, centre.y * (1.0f - k) + position.y * k));
    m_world->UpdateView();

    int32_t horizontal = 0;
    int32_t vertical = 0;
    if (!m_input.GetState().dragging)
    {
        // Later keys win instead of cancelling: left with right gives right, up with down gives
        // down.
        if (m_input.GetState().controlBytes[0])
            horizontal = -1;
        if (m_input.GetState().controlBytes[1])
            horizontal = 1;
        if (m_input.GetState().controlBytes[2])
            vertical = -1;
        if (m_input.GetState().controlBytes[3])
            vertical = 1;
        // Space overrides the keys with up and the dwarf's facing direction, a leap forwards.
        if (engInput::Instance()->GetKeyState(kKeySpace))
        {
            vertical = -1;
            horizontal = dwarf->GetFacing();
        }
    }
    else
    {
        // Measured from the press, not from the last frame: an offset of (60, -20) steers right
        // and leaves the vertical at 0.
        const vec2i d = m_input.GetState().panPosition - m_input.GetState().pressPosition;
        horizontal = d.x > kDragSteer ? 1 : (d.x < -kDragSteer ? -1 : 0);
        vertical = d.y > kDragSteer ? 1 : (d.y < -kDragSteer ? -1 : 0);
    }
    // Written in every controlled frame, zeros included, so letting go of the keys ends the
    // steering.
    dwarf->controlHorizontal = horizontal;
    dwarf->controlVertical = vertical;
}

void Game::ApplyCameraScroll() { m_world->ApplyPendingScroll(); }

void Game::UpdateCameraMove(float raw)
{
    m_effectsAnimation.UpdateAnimations(raw);
    // The animations advance first; once none is playing, the player's zoom and camera are left
    // alone.
    if (!m_effectsAnimation.IsAnyPlaying())
        return;
    Scale* scale = Scale::Instance();
    // The live entry gets its scale before it is selected, and the view is updated before
    // centring, which then works with the new zoom.
    scale->SetZoomEntry(Scale::kLiveZoomIndex, m_effectsAnimation.GetScale());
    scale->SetIndex(Scale::kLiveZoomIndex);
    m_world->UpdateView();
    m_world->CenterCameraAt(m_effectsAnimation.GetPosition());
}

void Game::UpdateTimedSpawns(float raw)
{
    for (size_t i = 0; i < m_recruitRecords.size();)
    {
        RecruitRecord& record = m_recruitRecords[i];
        record.delay -= raw;
        if (record.delay > 0.0f)
        {
            ++i;
            continue;
        }
        // A copy, because the erase ends the reference. The record is gone before its creatures
        // are made, so it can't come due twice, and i already stands on the next one.
        const RecruitRecord due = record;
        m_recruitRecords.erase(m_recruitRecords.begin() + static_cast<std::ptrdiff_t>(i));
        // Each creature marches to the record's arrival point as one born in a portal.
        MonstersManager* monsters = MonstersManager::Instance();
        // A creature that could not be made is left out and not tried again.
        for (int32_t n = 0; n < due.count; ++n)
            if (Creature* creature = monsters->CreateCreature(due.kind, due.position, true, nullptr))
                creature->SetPortalBirth(due.arrival);
    }
}

void Game::UpdateAutosave(float raw)
{
    m_autosaveCountdown -= raw;
    if (m_autosaveCountdown > 0.0f)
        return;
    // Restarted before the save and whatever its result, so a failed save is tried again after a
    // full interval, not in the next frame.
    m_autosaveCountdown = Config::Instance()->autosavetime;
    // Only a save that was written is announced.
    if (SaveGame())
        Messager::AddMessage(String("Auto save."), -1);
}

void Game::UpdateTail(float raw)
{
    const int32_t state = m_screens.GetScreenState();
    // Play time counts in unpaused play, and in the diary, character and inventory windows even
    // while paused.
    if ((state == kScreenPlay && !m_screens.GetPaused() && !m_blockInput) || state == kScreenDiary ||
        state == kScreenCharacter || state == kScreenInventory)
    {
        m_playTime += raw;
        Profile::Instance()->AddPlayTime(raw);
    }
    if (NetworkHelper::IsHlkGameRunning())
    {
        const float mana = GetMana();
        const int32_t whole = static_cast<int32_t>(mana);
        // Sent only when the whole number changes: from 7.9 to 7.2 nothing goes out, at 6.9 the
        // exact 6.9 does.
        if (whole != m_lastSentMana)
        {
            m_lastSentMana = whole;
            const uint32_t bits = std::bit_cast<uint32_t>(mana);
            // The float's bits follow the message number, lowest byte first: 1.0 is 0x3F800000 and
            // goes out as 00 00 80 3F.
            const uint8_t message[5] = {kManaMessage, static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8),
                                        static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 24)};
            NetworkHelper::SendMessage(message, sizeof message, false);
        }
    }
    SpineScreenMessage::Instance()->Update(raw);
    if (m_hud)
        m_hud->Update(raw);
    Messager::Instance()->Update(raw);
    NotifyManager::Instance()->Update(raw);
    Helper::Instance()->Update(raw);
    // The sounds learn the state before their update, so a change acts in the same frame.
    Sounds::Instance()->SetGameState(m_screens.GetScreenState(), m_screens.GetPaused() != 0);
    Sounds::Instance()->Update(raw);
    UpdateFlyingPickups(raw);
}

void Game::UpdateFlyingPickups(float raw)
{
    const bool paused = m_screens.GetPaused() || m_blockInput;
    for (size_t i = 0; i < m_flyingPickups.size();)
    {
        FlyingPickup& pickup = m_flyingPickups[i];
        // Such a pickup freezes whole during a pause, its delay included; the others fly on.
        if (paused && pickup.waitsWhilePaused)
        {
            ++i;
            continue;
        }
        pickup.delay -= raw;
        if (pickup.delay > 0.0f)
        {
            ++i;
            continue;
        }
        if (pickup.soundPending)
        {
            pickup.soundPending = false;
            Sounds::Instance()->Play(String("item_fly"), vec2f(0.0f, 0.0f), vec2f(0.0f, 0.0f));
        }
        if (pickup.flyer)
            pickup.flyer->Step(raw);
        if (pickup.trail)
            pickup.trail->Update(raw);
        bool done = false;
        std::function<void()> completion;
        // A pickup without a flyer counts as arrived. One with a trail stays after arrival: the
        // first frame stops the trail, later ones wait for its particles to thin out.
        if (!pickup.flyer || pickup.flyer->HasArrived())
        {
            const bool trailRunning = pickup.trail && pickup.trail->GetState() == engParticleEmitterRef::kRunning;
            // True once per pickup: the trail is stopped just below, and a pickup without one is
            // removed this frame.
            if ((!pickup.trail || trailRunning) && m_hud)
                m_hud->PlayBounce(pickup.targetKind);
            if (trailRunning)
                pickup.trail->Stop(0);
            else if (pickup.trail)
                done = pickup.trail->GetParticleCount(-1) < kTrailDoneParticles;
            else
                done = true;
            // Taken out in the frame of arrival, so the callback runs once and doesn't wait for
            // the trail. A moved-from function has no defined content, hence the explicit null.
            completion = std::move(pickup.completion);
            pickup.completion = nullptr;
        }
        if (done)
        {
            if (m_hud)
            {
                // An index of kSlotCount or more means that there is no slot to highlight.
                if (pickup.slotIndex < FastPanelDialog::kSlotCount)
                    m_hud->MarkSlotHighlight(pickup.slotIndex);
                m_hud->UpdateCharacterPanel();
            }
            // Ends the pickup reference; i stays, as the next pickup has moved into its place.
            m_flyingPickups.erase(m_flyingPickups.begin() + static_cast<std::ptrdiff_t>(i));
        }
        else
            ++i;
        // Last: the callback may queue new pickups.
        if (completion)
            completion();
    }
}

void Game::SetActionMenu(ActionMenu* menu) { m_actionMenu = menu; }

void Game::SetMenuSound(SoundInstance* sound) { m_menuSound = sound; }
