// The running game's picture: what the screen state lets be seen, the world through the ordered
// draw layers, the HUD and dialogs over it, the overlays, the mana preview and the fades.
#include "Source/Game/app/Game.h"

#include "Source/Game/buildings/SpineSimplyDrawer.h"
#include "Source/Game/hud/ActionMenu.h"
#include "Source/Game/net/GameChat.h"

#include "Source/Game/hud/DialogManager.h"
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/hud/FlyAwayer.h"
#include "Source/Game/hud/Messager.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/HLK_Client.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/render/FnDrawer.h"
#include "Source/Game/render/Frustum.h"
#include "Source/Game/render/Render.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/world/BlocksManager.h"
#include "Source/Game/world/LevelConfig.h"
#include "Tarnex/src/IEngine.h"
#include "core/TextFormat.h"
#include "framework/engDraw.h"
#include "framework/engFont.h"
#include "framework/engFontManager.h"
#include "framework/engParticleEmitterRef.h"
#include "framework/engSprite.h"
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
// The draw layer of the ambient flyer, and the top layer that takes the screen's pictures over
// the world.
constexpr int32_t kFlyerLayer = 5;
constexpr int32_t kScreenLayer = Render::kLastLayer;
// The chosen resource's picture at the pointer: its offset and its box (pixels); the spell's cost
// is written centred this far right of the pointer.
const vec2f kPointerPictureOffset(15.0f, -15.0f);
constexpr float kPointerPictureBox = 30.0f;
const vec2f kPreviewTextOffset(40.0f, 0.0f);
// The font of the numbers at the pointer and of the floating texts.
constexpr const char* kNumberFont = "FatNumbers";
const Color4i kWhite(255, 255, 255, 255);

// The size of a picture of the size fitted into a square box, keeping its proportions; the box
// itself for a picture of no size.
vec2f FitInto(const vec2i& size, float box)
{
    if (size.x <= 0 || size.y <= 0)
        return vec2f(box, box);
    const float scale = box / static_cast<float>(std::max(size.x, size.y));
    return vec2f(static_cast<float>(size.x) * scale, static_cast<float>(size.y) * scale);
}

vec2i PictureSize(engImage* image)
{
    if (!image)
        return vec2i(0, 0);
    image->Precache();
    return image->GetSize();
}

// The image when its picture can be loaded; null otherwise (a missing picture is left out rather
// than drawn as a plain square).
engImage* Shown(engImage* image) { return image && image->Precache() ? image : nullptr; }

// Writes the text centred at the point at the scale: a black outline (the text four times, one
// pixel off diagonally), then the text in the colour.
void DrawOutlinedText(engFont* font, const std::string& text, const vec2f& centre, float scale, const Color4i& colour)
{
    const vec2i size = font->GetTextSize(std::string_view(text));
    const vec2f pen(centre.x - static_cast<float>(size.x) * scale * 0.5f,
                    centre.y - static_cast<float>(size.y) * scale * 0.5f);
    engDraw* draw = engDraw::Instance();
    draw->SetColorRGBA(0, 0, 0, colour.a);
    for (const vec2f step : {vec2f(-1.0f, -1.0f), vec2f(1.0f, -1.0f), vec2f(1.0f, 1.0f), vec2f(-1.0f, 1.0f)})
        font->DrawText(pen + step, std::string_view(text), 0.0f, vec2f(scale, scale));
    draw->SetColor(colour);
    font->DrawText(pen, std::string_view(text), 0.0f, vec2f(scale, scale));
}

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

void Game::DrawWorldLayers(bool full)
{
    // The world queues its sky, block grid and water into the layers, the game objects theirs;
    // the layers then draw in their order, and the world's overlay goes on top.
    m_world->DrawSky();
    m_world->DrawGrid();
    m_world->DrawBackWater();
    m_world->DrawWater();
    GameObjectManager::Instance()->Render();
    if (full)
    {
        // The flyer, and the screen's pictures over the world after the world's own items of the
        // top layer, so that the layers' one pass draws them last.
        QueueFlyer();
        QueueScreenItems();
    }
    Render::Instance()->DrawLayers(0, Render::kLastLayer, m_world.Get());
    if (full)
        Messager::Instance()->Draw();
    m_world->DrawOverlay();
}

void Game::Draw()
{
    DialogManager* dialogs = DialogManager::Instance();
    if (m_start.IsLoading())
    {
        dialogs->Draw();
        return;
    }
    switch (m_screens.GetScreenState())
    {
    case kScreenStartDialog:
    case kScreenCustomGame:
    case kScreenSlots:
        if (m_world)
        {
            m_world->UpdateView();
            DrawWorldLayers(false);
        }
        dialogs->Draw();
        return;
    case kScreenInitial: Messager::Instance()->Draw(); return;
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
    DrawWorldLayers(true);
    if (BlocksManager* blocks = BlocksManager::InstanceIfExists())
        blocks->DrawInstancesOnTop();
    m_world->SetCameraOffset(camera);
    m_world->UpdateView();

    if (m_hud && m_screens.GetScreenState() != kScreenYesNo)
        m_hud->SetShown(ShowsHud(m_screens.GetScreenState()));
    dialogs->Draw();
    GameChat::Instance()->Draw();
    if (m_actionMenu)
        m_actionMenu->Draw();
    DrawTopScreenItems();
}

void Game::QueueFlyer()
{
    const SkeletonOverlay& flyer = m_skeletonOverlay;
    if (!flyer.entity || flyer.wait > 0.0f || LevelConfig::Instance()->Has("params/underground") ||
        !Frustum::Instance()->IsPointVisible(flyer.point))
        return;
    const float zoom = Scale::GetZoom();
    const vec2f at((flyer.point.x + m_world->GetCameraOffset().x) * zoom,
                   (flyer.point.y + m_world->GetCameraOffset().y) * zoom);
    // Its sign is the direction of flight: the picture faces the way it flies.
    const bool mirror = flyer.speed < 0.0f;
    const Color3i light = m_world->GetLightAt(flyer.point, 0, -1);
    Render* render = Render::Instance();
    render->PushDrawer(kFlyerLayer, render->NewDrawer<SpineSimplyDrawer>(flyer.entity.Get(), at, 1.0f, mirror, 0, 0),
                       Color4i(light.r, light.g, light.b, 255));
}

void Game::QueueScreenItems()
{
    Render* render = Render::Instance();
    // Overlays that go with the world: each one's effect at its place, then its picture.
    for (const ScreenOverlay& overlay : m_screenOverlays)
    {
        if (overlay.layer != 0 || !overlay.sprite)
            continue;
        engSprite* sprite = overlay.sprite.get();
        const vec2f at = sprite->GetPosition();
        if (engParticleEmitterRef* emitter = overlay.emitter.get())
            render->PushParticleEmitter(kScreenLayer, at, 1.0f, emitter, kWhite, false);
        if (overlay.hidden || !Shown(sprite->GetImage()))
            continue;
        const vec2f size = FitInto(PictureSize(sprite->GetImage()), overlay.sizeFactor * overlay.size);
        render->PushImage(kScreenLayer, at - size * 0.5f, size, false, sprite->GetImage(), false, sprite->GetAngle(),
                          *sprite->GetColor());
    }
    // The floating texts: their icon, then their text beside it.
    const float zoom = Scale::GetZoom();
    const vec2f camera = m_world->GetCameraOffset();
    engFont* font = engFontManager::Instance()->FindFont(kNumberFont, true);
    for (const Ref<FlyAwayer>& text : m_flyAwayTexts)
    {
        const vec2f at = text->GetScreenPosition(camera, zoom);
        const Color4i colour = text->GetDrawColour();
        if (colour.a <= 0)
            continue;
        if (engImage* picture = Shown(text->GetIcon()))
        {
            const vec2f icon = FitInto(PictureSize(picture), FlyAwayer::kIconBox);
            render->PushImage(kScreenLayer, at - icon * 0.5f, icon, false, picture, false, 0.0f, colour);
        }
        if (font)
        {
            const String& shown = text->GetText();
            const vec2f pen(at.x + FlyAwayer::kIconBox * 0.5f + 2.0f, at.y);
            PushFnDrawer(kScreenLayer, [font, &shown, pen, colour]() {
                const std::string value(shown.c_str());
                const vec2i size = font->GetTextSize(std::string_view(value));
                DrawOutlinedText(font, value, pen + vec2f(static_cast<float>(size.x) * 0.5f, 0.0f), 1.0f, colour);
            });
        }
    }
    // The chosen resource at the pointer and a spell's cost, left out while an item is dragged
    // between the windows.
    if (!m_hud || m_hud->IsDragging())
        return;
    const VoduvResource* resource = m_world->GetResource(ChosenResource());
    if (!resource)
        return;
    const vec2f pointer(static_cast<float>(m_input.GetState().pointerPosition.x),
                        static_cast<float>(m_input.GetState().pointerPosition.y));
    if (engImage* picture = Shown(resource->GetImage(0)))
    {
        const vec2f size = FitInto(PictureSize(picture), kPointerPictureBox);
        render->PushImage(kScreenLayer, pointer + kPointerPictureOffset - size * 0.5f, size, false, picture, false,
                          0.0f, kWhite);
    }
    if (!ManaPreviewDue())
        return;
    float base = 0.0f;
    const float cost = ManaPreviewCost(&base);
    engFont* numbers = engFontManager::Instance()->FindFont(kNumberFont, false);
    if (cost < 0.0f || cost + base <= 0.0f || !numbers)
        return;
    const float scale = ManaPreviewScaleForPointer();
    const String text = FloatToText(cost);
    const vec2f centre = pointer + kPreviewTextOffset;
    PushFnDrawer(kScreenLayer, [numbers, text, centre, scale]() {
        DrawOutlinedText(numbers, std::string(text.c_str()), centre, scale, kWhite);
    });
}

bool Game::ManaPreviewDue() const
{
    // Spells cost nothing with unlimited resources. The second network layer's mana-drain setting,
    // which also switches the preview off, comes with that layer's game settings.
    return !HLK_Client::IsUnlimitedResources();
}

void Game::DrawTopScreenItems()
{
    for (const ScreenOverlay& overlay : m_screenOverlays)
    {
        if (overlay.layer != 1 || !overlay.sprite)
            continue;
        engSprite* sprite = overlay.sprite.get();
        const vec2f at = sprite->GetPosition();
        if (engParticleEmitterRef* emitter = overlay.emitter.get())
        {
            emitter->MoveTo(at);
            emitter->Update(FrameSeconds());
            emitter->Draw();
        }
        if (overlay.hidden || !Shown(sprite->GetImage()))
            continue;
        const vec2f size = FitInto(PictureSize(sprite->GetImage()), overlay.sizeFactor * overlay.size);
        engDraw::Instance()->SetColor(*sprite->GetColor());
        Render::DrawImageNowAt(at - size * 0.5f, size, false, sprite->GetAngle(), sprite->GetImage(), false);
    }
    engDraw::Instance()->SetColor(kWhite);
    // Pickups on their way to the HUD, above it, once their delay has run out.
    for (const FlyingPickup& pickup : m_flyingPickups)
        if (pickup.flyer && pickup.delay <= 0.0f)
            pickup.flyer->Draw();
    if (m_fadeLayout)
        m_fadeLayout->Draw();
    if (m_uiEmitter)
        m_uiEmitter->Draw();
}

float Game::ManaPreviewCost(float* base) const
{
    *base = 0.0f;
    const int32_t index = ChosenResource();
    const VoduvResource* resource = m_world ? m_world->GetResource(index) : nullptr;
    if (!resource || (!resource->HasProperty(Prop_magic_item) && !resource->HasProperty(Prop_magic_behaviour)))
        return -1.0f;
    float cost = resource->GetSpellBaseCost();
    *base = cost;
    if (resource->HasProperty(Prop_use_mana_interpolate))
        cost = ManaCostByDistance(m_input.GetState().pointerCell, cost);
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
