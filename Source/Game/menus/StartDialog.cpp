// The main menu with its two figures, its mods window and its version label.
#include "Source/Game/menus/StartDialog.h"

#include "Source/Game/hud/SpineLayoutManager.h"
#include "Source/Game/menus/IMenuHost.h"
#include "Source/Game/menus/ModsDialog.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/saves/GameSaves.h"
#include "Source/Game/saves/Profile.h"
#include "Tarnex/src/IEngine.h"
#include "core/Container.h"
#include "framework/engBaseObject.h"
#include "framework/engDraw.h"
#include "framework/engFont.h"
#include "framework/engFontManager.h"
#include "framework/layout/engLayoutObject.h"
#include "framework/layout/engRequest.h"

namespace
{
const HashString kMain("main");
const HashString kQuit("quit");
const HashString kOccurrence("occurrence");
// The four push names tie two methods together: OnRequest starts the animation and
// OnMainAnimationEnd carries out the button when the same name comes back. A new button needs a
// branch in both.
const HashString kCentrePush("centre_push");
const HashString kLeftPush("left_push");
const HashString kRightPush("right_push");
const HashString kBottomPush("bottom_push");
const HashString kOccur("occur");
const HashString kGoblinPush("gobl_push");
const HashString kDisappear("disapier");
// The same text as kMain, but this one names an animation and kMain a figure.
const HashString kIdle("main");
// The goblin arrives this many seconds after the board.
constexpr float kGoblinDelay = 2.0f;
// The version label's distance from the right edge and its height above the bottom edge.
constexpr int32_t kVersionRight = 10;
constexpr int32_t kVersionBottom = 20;

// Names compare by hash, then as text without regard to case.
bool SameFigureAnimation(const HashString& a, const HashString& b)
{
    // The hash turns down different names quickly; the text then rules out two names that share a
    // hash.
    return a.Hash() == b.Hash() && engLayoutObject::SameText(a.Text(), b.Text());
}

// True for an "unclick" event sent by an element that is in a layout. OnRequest relies on the
// sender test here and reads the sender without one of its own.
bool IsMenuRelease(const engRequest& request)
{
    std::string event;
    return request.id == engLayoutObject::kRequestEvent && request.sender && request.sender->GetLayout() &&
           request.value.ToString(event) && engLayoutObject::SameText(event, "unclick");
}

// Reaches a figure by the name it was added under in Show; without a manager the call does
// nothing.
void PlayFigure(const HashString& figure, const HashString& animation, bool loop, float delay)
{
    if (SpineLayoutManager* figures = SpineLayoutManager::InstanceIfExists())
        figures->Play(figure, animation, loop ? 1 : 0, delay);
}

vec2i MenuScreenSize()
{
    // Stays 0 by 0 when there is no engine.
    int32_t width = 0, height = 0, windowed = 0;
    if (IEngine* engine = engGetEngine())
        engine->GetVideoMode(&width, &height, &windowed);
    return vec2i(width, height);
}

void EndProgram()
{
    if (IEngine* engine = engGetEngine())
        engine->RequestShutdown();
}
} // namespace

bool StartDialog::ItemDrawListener::OnDrawObject(engLayoutObject* object, bool before)
{
    if (!before)
    {
        // White keeps a colour left over from the element's drawing from tinting the figure. When
        // a figure was drawn, the base listener is not asked.
        engDraw::Instance()->SetColor(Color4i(255, 255, 255, 255));
        if (SpineLayoutManager* figures = SpineLayoutManager::InstanceIfExists(); figures && figures->Draw(object))
            return true;
    }
    return engLayout::Listener::OnDrawObject(object, before);
}

StartDialog::StartDialog() : Dialog(String("start"), true, false)
{
    GetLayout()->SetListener(new ItemDrawListener(this));
    const IMenuHost* host = IMenuHost::Get();
    m_versionLabel = "v " + (host ? host->GetVersionText() : std::string());
}

StartDialog::~StartDialog()
{
    // The mods window is hidden while it is still held, then released.
    if (m_mods)
    {
        m_mods->SetShown(false);
        m_mods.Reset();
    }
    if (Render* render = Render::InstanceIfExists())
        render->ResetLayerFlags();
    if (SpineLayoutManager* figures = SpineLayoutManager::InstanceIfExists())
    {
        // Both figures carry end handlers bound to this menu; left in the manager, they could call
        // it after its destruction.
        figures->Remove(kMain);
        figures->Remove(kQuit);
    }
    // The listener points back here.
    GetLayout()->SetListener(nullptr);
}

void StartDialog::Show()
{
    Dialog::Show();
    engLayout* layout = GetLayout();
    layout->ThrowRequest(engLayoutObject::kRequestVisible, "copyrights", engRequestParam(true));
    Realign();
    if (engLayoutObject* black = FindElement("black_screen"))
    {
        // A screen of 1920 by 1080 gives position (960, 540) and the full screen size; the element
        // stays hidden here.
        const vec2i screen = MenuScreenSize();
        black->SetPosition(vec2f(static_cast<float>(screen.x / 2), static_cast<float>(screen.y / 2)));
        black->SetSize(vec2f(static_cast<float>(screen.x), static_cast<float>(screen.y)));
        black->SetVisible(false);
    }
    // Exactly one of "play" and "continue" is visible, depending on whether the profile has a game
    // to continue.
    const bool continues = Profile::Instance()->HasContinueGame();
    layout->ThrowRequest(engLayoutObject::kRequestVisible, "play", engRequestParam(!continues));
    layout->ThrowRequest(engLayoutObject::kRequestVisible, "continue", engRequestParam(continues));
    layout->ThrowRequest(engLayoutObject::kRequestEnabled, "play_mp", engRequestParam(true));
    if (Sounds* sounds = Sounds::InstanceIfExists())
        sounds->SetQuietTime(0.0f);
    PlayGearSound();
    SpineLayoutManager* figures = SpineLayoutManager::Instance();
    auto* board = new SpineButton(FindElement("menu"), HashString("main_menu"), String("multiplayer"));
    // Set before the first Play, so that the end of the arrival is reported too. The board's
    // handler has no branch for it and lets it pass.
    board->SetFinishedListener(
        new Container<StartDialog, void(const HashString&, const HashString&)>(this, &StartDialog::OnMainAnimationEnd));
    figures->Add(kMain, board);
    board->Play(kOccurrence, 0, 0.0f);
    auto* goblin = new SpineButton(FindElement("quit_menu"), HashString("menu_goblin"), String());
    // The goblin depends on this handler: the end of its arrival is what starts its idle loop.
    goblin->SetFinishedListener(
        new Container<StartDialog, void(const HashString&, const HashString&)>(this, &StartDialog::OnQuitAnimationEnd));
    figures->Add(kQuit, goblin);
    goblin->Play(kOccur, 0, kGoblinDelay);
}

uint32_t StartDialog::OnRequest(const engRequest& request)
{
    if (m_mods || !IsMenuRelease(request))
        return 0;
    const std::string_view name = request.sender->GetVar();
    const auto named = [name](std::string_view button) { return engLayoutObject::SameText(name, button); };
    IMenuHost* host = IMenuHost::Get();
    if (named("mods"))
    {
        m_mods = new ModsDialog();
        m_mods->Show();
    }
    else if (named("start_mp"))
    {
        if (host)
            host->ShowMultiplayerSetup(0);
    }
    else if (named("options") || named("go") || named("choose") || named("play_mp"))
    {
        PlayButtonSound();
        // The condition above admits four names, so the last alternative can only be "play_mp". A
        // name added there but not here would play "bottom_push".
        const HashString& push = named("options")  ? kRightPush
                                 : named("go")     ? kCentrePush
                                 : named("choose") ? kLeftPush
                                                   : kBottomPush;
        PlayFigure(kMain, push, false, 0.0f);
        DismissSideFigures();
    }
    else if (named("quit"))
    {
        // The program ends in OnQuitAnimationEnd, once this push has played out.
        PlayFigure(kQuit, kGoblinPush, false, 0.0f);
    }
    return 0;
}

uint32_t StartDialog::Update(float dt)
{
    if (m_mods)
    {
        const uint32_t result = m_mods->Update(dt);
        // The menu also ends the window on its "cancel", so that a close button never leaves the
        // menu waiting.
        if (result != HashString("ok").Hash() && result != HashString("cancel").Hash())
            return 0;
        // Read before the reference is dropped below, as the window may not outlive it. A "cancel"
        // counts as unchanged whatever was altered in the window.
        const bool changed = result == HashString("ok").Hash() && m_mods->IsChanged();
        m_mods->SetShown(false);
        m_mods.Reset();
        if (changed)
        {
            Close();
            if (IMenuHost* host = IMenuHost::Get())
                host->ReloadGameData();
        }
    }
    // Also reached in the frame in which the mods window ended, so the Close above can take effect
    // in the same update.
    return Dialog::Update(dt);
}

bool StartDialog::OnPointer(int32_t kind, int32_t x, int32_t y)
{
    // The open mods window gets every pointer event, and the menu beneath it none.
    if (m_mods)
        return m_mods->OnPointer(kind, x, y);
    return Dialog::OnPointer(kind, x, y);
}

void StartDialog::OnActivated()
{
    // Set by the pushes that lead to another window, and true from construction. Without it, an
    // activation for any other reason would replay the arrival.
    if (!m_arrivalPending)
        return;
    SetShown(true);
    m_arrivalPending = false;
    PlayGearSound();
    PlayFigure(kMain, kOccurrence, false, 0.0f);
    PlayFigure(kQuit, kOccur, false, kGoblinDelay);
    // The "options" result set by the board's push would otherwise still stand and be reported
    // again.
    ClearResult();
}

void StartDialog::Draw()
{
    Dialog::Draw();
    // The mods window is a dialog of its own above the menu: the dialog manager draws it.
    engFont* font = engFontManager::Instance()->GetFont(0);
    if (!font)
        return;
    // -1 means not measured yet. The label is fixed in the constructor, so one measurement serves
    // for the menu's whole life.
    if (m_versionWidth < 0)
        m_versionWidth = font->GetTextWidth(std::string_view(m_versionLabel));
    const vec2i screen = MenuScreenSize();
    // On a screen of 1920 by 1080, a label 60 wide is drawn at x = 1920 - 60 - 10 = 1850 and y =
    // 1080 - 20 = 1060.
    font->DrawText(vec2f(static_cast<float>(screen.x - m_versionWidth - kVersionRight),
                         static_cast<float>(screen.y - kVersionBottom)),
                   std::string_view(m_versionLabel), 0.0f, vec2f(1.0f, 1.0f));
}

// Carries out the board's buttons. Each branch leaves m_arrivalPending set, "centre_push" through
// Continue, so that OnActivated can bring the figures back afterwards.
void StartDialog::OnMainAnimationEnd(const HashString& animation, const HashString& button)
{
    (void)button;
    IMenuHost* host = IMenuHost::Get();
    if (SameFigureAnimation(animation, kRightPush))
    {
        // Unlike the slot and multiplayer windows, the options are not opened through the host:
        // the menu only reports the result.
        SetResult(HashString("options"));
        m_arrivalPending = true;
    }
    else if (SameFigureAnimation(animation, kCentrePush))
    {
        Continue();
    }
    else if (SameFigureAnimation(animation, kLeftPush))
    {
        m_arrivalPending = true;
        // The menu hides itself before the slot window comes up; OnActivated shows it again.
        SetShown(false);
        if (host)
            host->ShowSlotDialog();
    }
    else if (SameFigureAnimation(animation, kBottomPush))
    {
        if (host)
            host->ShowMultiplayerSetup(0);
        ClearResult();
        m_arrivalPending = true;
    }
}

void StartDialog::OnQuitAnimationEnd(const HashString& animation, const HashString& button)
{
    (void)button;
    // The end of "disapier" matches neither branch, so a dismissed goblin stays away until
    // OnActivated plays "occur" again.
    if (SameFigureAnimation(animation, kGoblinPush))
        EndProgram();
    else if (SameFigureAnimation(animation, kOccur))
        PlayFigure(kQuit, kIdle, true, 0.0f);
}

void StartDialog::Continue()
{
    // Set before the paths part, so the figures can return whether the load is refused or the slot
    // window is closed.
    m_arrivalPending = true;
    IMenuHost* host = IMenuHost::Get();
    if (GameSaves::HasSlot(Profile::Instance()->GetCurrentSlot()))
    {
        // The answer may come later, from the mods question; a menu gone by then takes none.
        std::weak_ptr<int> alive = m_alive;
        if (host)
            host->LoadWithMods([this, alive](bool answer) {
                // The weak pointer is tested before the captured menu is touched; the order
                // matters because the menu may be gone.
                if (!alive.expired())
                    ContinueLoad(answer, SimpleVariant());
            });
        return;
    }
    // The current slot holds no save, so the player chooses one instead.
    SetShown(false);
    if (host)
        host->ShowSlotDialog();
}

void StartDialog::ContinueLoad(bool answer, SimpleVariant value)
{
    (void)value;
    // A refusal sets no result, so the menu stays as it is. "ok" is reported only after the host
    // has loaded the slot.
    if (!answer)
        return;
    IMenuHost* host = IMenuHost::Get();
    if (host && host->LoadSlot(true, -1))
        SetResult(HashString("ok"));
}

void StartDialog::PlayButtonSound()
{
    Sounds* sounds = Sounds::InstanceIfExists();
    if (!sounds)
        return;
    // The menu runs muted: the flag is lifted for its own sound and put back as it was.
    const bool muted = sounds->IsMuted();
    sounds->SetMuted(false);
    sounds->Play(String("main_menu_button"), vec2f(0.0f, 0.0f), vec2f(0.0f, 0.0f));
    sounds->SetMuted(muted);
}

void StartDialog::PlayGearSound()
{
    Sounds* sounds = Sounds::InstanceIfExists();
    if (!sounds)
        return;
    // The menu runs muted: the flag is lifted for its own sound and put back as it was.
    const bool muted = sounds->IsMuted();
    sounds->SetMuted(false);
    sounds->Play(String("main_menu_gear"), vec2f(0.0f, 0.0f), vec2f(0.0f, 0.0f));
    sounds->SetMuted(muted);
}

void StartDialog::DismissSideFigures() { PlayFigure(kQuit, kDisappear, false, 0.0f); }
