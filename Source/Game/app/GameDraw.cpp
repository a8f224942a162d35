// The running game's picture: what the screen state lets be seen, the world through the ordered
// draw layers, the HUD and dialogs over it, the overlays, the mana preview and the fades.
#include "Source/Game/app/Game.h"

#include "Source/Game/hud/ActionMenu.h"

#include "Source/Game/hud/DialogManager.h"
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/world/BlocksManager.h"
#include "Tarnex/src/IEngine.h"
#include "framework/engDraw.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutAnimation.h"
#include "framework/layout/engRequest.h"

#include <algorithm>

namespace
{
float FrameSeconds()
{
    IEngine* engine = engGetEngine();
    return engine ? engine->GetFrameTime() : 0.0f;
}

constexpr const char* kWaitScreen = "fade_wait_screen";

// Covers the whole screen with the object, centred.
void CoverScreen(engLayoutObject* object)
{
    const vec2i size = engGetScreenSize();
    object->SetPosition(static_cast<float>(size.x) * 0.5f, static_cast<float>(size.y) * 0.5f);
    object->SetSize(static_cast<float>(size.x), static_cast<float>(size.y));
}

// The screen states that show the HUD over the world; 27 leaves it as it is.
bool ShowsHud(int32_t state)
{
    switch (state)
    {
    case Game::kScreenPlay:
    case Game::kScreenDescription:
    case Game::kScreenShop:
    case Game::kScreenLevelUp:
    case Game::kScreenDiary:
    case Game::kScreenTaskComplete:
    case Game::kScreenCharacter:
    case Game::kScreenInventory:
    case Game::kScreenTechTree:
    case Game::kScreenRecruit:
    case Game::kScreenChat: return true;
    default: return false;
    }
}
} // namespace

void Game::DrawWorldLayers()
{
    // The world queues its sky, block grid and water into the layers, the game objects theirs;
    // the layers then draw in their order, and the world's overlay goes on top.
    m_world->DrawSky();
    m_world->DrawGrid();
    m_world->DrawBackWater();
    m_world->DrawWater();
    GameObjectManager::Instance()->Render();
    Render::Instance()->DrawLayers(0, 98, m_world.Get());
    m_world->DrawOverlay();
}

void Game::Draw()
{
    DialogManager* dialogs = DialogManager::Instance();
    if (m_loading)
    {
        dialogs->Draw();
        return;
    }
    switch (m_screenState)
    {
    case kScreenStartDialog:
    case kScreenCustomGame:
    case kScreenSlots:
        if (m_world)
        {
            m_world->UpdateView();
            DrawWorldLayers();
        }
        dialogs->Draw();
        return;
    case kScreenInitial:
        // The on-screen messages alone; they draw with the HUD's subsystem.
        return;
    case kScreenLevelChoice:
    case 18:
    case 19: dialogs->Draw(); return;
    case kScreenNetworkWait: return;
    default: break;
    }
    if (!m_world)
        return;
    const vec2f camera = m_world->GetCameraOffset();
    m_world->SetCameraOffset(camera + m_cameraAnimation.GetPosition());
    m_world->UpdateView();
    DrawWorldLayers();
    if (BlocksManager* blocks = BlocksManager::InstanceIfExists())
        blocks->DrawInstancesOnTop();
    m_world->SetCameraOffset(camera);
    m_world->UpdateView();

    ManaPreviewScaleForPointer();
    if (m_hud && m_screenState != kScreenYesNo)
        m_hud->SetShown(ShowsHud(m_screenState));
    dialogs->Draw();
    if (m_actionMenu)
        m_actionMenu->Draw();
    if (m_fadeLayout)
        m_fadeLayout->Draw();
}

float Game::ManaPreviewCost(float* base) const
{
    *base = 0.0f;
    const int32_t index = ChosenResource();
    const VoduvResource* resource = m_world ? m_world->GetResource(index) : nullptr;
    if (!resource || (!resource->HasProperty(Prop_magic_item) && !resource->HasProperty(Prop_magic_behaviour)))
        return -1.0f;
    const PropertyValue& magic = resource->properties.FindValue(Prop_magic_item);
    const Item* spell = magic.props.empty() ? nullptr : m_world->FindItemWithProperty(magic.props.front());
    float cost = resource->properties.GetFloat(Prop_use_mana, 0.0f, 0.0f);
    if (spell)
        cost = std::max(cost, spell->properties.GetFloat(Prop_use_mana, 0.0f, 0.0f));
    *base = cost;
    if (resource->HasProperty(Prop_use_mana_interpolate))
        cost = ManaCostByDistance(m_pointerCell, cost);
    return cost;
}

float Game::ManaPreviewScaleForPointer()
{
    float base = 0.0f;
    const float cost = ManaPreviewCost(&base);
    if (cost < 0.0f || cost + base <= 0.0f)
        return 0.0f;
    // The number's text comes with the HUD's fonts; its scale already pulses here.
    return ManaPreviewScale(base > 0.0f ? cost / base : 0.0f, FrameSeconds());
}

void Game::FadeScreen(bool on)
{
    engLayout* layout = m_hud ? m_hud->GetLayout() : nullptr;
    engLayoutObject* dimmer = layout ? layout->FindObject("fade_screen1") : nullptr;
    if (!dimmer)
        return;
    dimmer->SetVisible(on);
    CoverScreen(dimmer);
    dimmer->SetAlpha(0.7f);
}

void Game::FadeOutWaitScreen(float delay, float duration, bool watch)
{
    if (!m_fadeLayout)
        return;
    if (engLayoutObject* screen = m_fadeLayout->FindObject(kWaitScreen))
    {
        if (delay == 0.0f && duration == 0.0f)
        {
            screen->SetVisible(false);
            m_fading = false;
            return;
        }
        screen->ThrowRequest(engLayoutObject::kRequestVisible, "watch", engRequestParam(watch));
        m_fadeLayout->StopAnimations(screen);
        screen->SetVisible(true);
        screen->SetAlpha(1.0f);
        CoverScreen(screen);
        engLayoutAnimation fade;
        engLayoutAnimation::Value* alpha = fade.AddTrack(engLayoutAnimation::kFade, "SineOut");
        alpha->SetBegin(1.0f);
        alpha->SetEnd(0.0f);
        alpha->SetDelay(delay);
        alpha->SetTime(duration);
        fade.AddTrack(engLayoutAnimation::kEvent)->SetDelay(delay + duration);
        m_fadeLayout->AddAnimation(fade, false, screen);
        m_fading = true;
    }
    m_fadeLayout->Update(0.0f);
}

void Game::FadeInWaitScreen(float delay, float duration, bool watch)
{
    if (!m_fadeLayout)
        return;
    if (engLayoutObject* screen = m_fadeLayout->FindObject(kWaitScreen))
    {
        m_fading = false;
        screen->ThrowRequest(engLayoutObject::kRequestVisible, "watch", engRequestParam(watch));
        m_fadeLayout->StopAnimations(screen);
        screen->SetVisible(true);
        screen->SetAlpha(0.0f);
        CoverScreen(screen);
        if (delay != 0.0f || duration != 0.0f)
        {
            engLayoutAnimation fade;
            engLayoutAnimation::Value* alpha = fade.AddTrack(engLayoutAnimation::kFade, "SineIn");
            alpha->SetBegin(0.0f);
            alpha->SetEnd(1.0f);
            alpha->SetDelay(delay);
            alpha->SetTime(duration);
            m_fadeLayout->AddAnimation(fade, false, screen);
        }
        else
            screen->SetAlpha(1.0f);
    }
    m_fadeLayout->Update(0.0f);
}

void Game::UpdateFade(float raw)
{
    (void)raw;
    if (!m_fadeLayout)
        return;
    // The layout's events are taken every frame so that its queue never grows; the event track
    // of a fade-out marks its end.
    // Made once: a name made each frame would allocate in every frame.
    static const HashString s_waitScreen(kWaitScreen);
    engRequest request;
    while (m_fadeLayout->PopRequest(request))
    {
        if (!m_fading || request.id != engLayoutObject::kRequestEvent || request.name.Hash() != s_waitScreen.Hash())
            continue;
        std::string text;
        request.value.ToString(text);
        if (text != "animevent")
            continue;
        m_fading = false;
        if (engLayoutObject* screen = m_fadeLayout->FindObject(kWaitScreen))
            screen->SetVisible(false);
    }
}
