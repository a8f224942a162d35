// The blinking that draws attention to an object.
#include "Source/Game/items/BlinkEntityBehaviour.h"

#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/FnDrawer.h"
#include "Source/Game/render/IRenderWorld.h"
#include "Tarnex/portable/Portable.h"
#include "core/PathUtils.h"
#include "framework/engImage.h"

#include <cmath>

// Blinks its owner in one of two ways, chosen in Start: an ItemEntity has its colour switched by
// Update, while any other owner gets a picture drawn by Render. Awake settles the timing and loads
// the picture beforehand. Both ways share the phase flag m_on, which Update alone flips and Render
// only reads.
REGISTER_GAME_BEHAVIOUR(BlinkEntityBehaviour)

namespace
{
constexpr std::array<float, 4> kBlinkRed{1.0f, 0.0f, 0.0f, 1.0f};

// The parameter as a number; 0 when absent or no number.
float ReadNumber(const String& text) { return text.empty() ? 0.0f : EngStrToFloat(text.c_str()); }
} // namespace

BlinkEntityBehaviour::BlinkEntityBehaviour() = default;

BlinkEntityBehaviour::~BlinkEntityBehaviour() = default;

void BlinkEntityBehaviour::Awake()
{
    m_imageName = GetParam(HashString("mob_blink_image"));
    if (m_duration == 0.0f)
        m_duration = ReadNumber(GetParam(HashString("duration")));
    if (m_duration == 0.0f)
        m_duration = kDefaultDuration;
    if (m_frequency == 0.0f)
        m_frequency = ReadNumber(GetParam(HashString("frequency")));
    // This default also keeps a zero frequency away from the division in Update.
    if (m_frequency == 0.0f)
        m_frequency = kDefaultFrequency;
    // The picture's name comes from data: only a relative path inside the data folders is loaded.
    if (!m_imageName.empty() && PathUtils::IsRelativeInside(std::string_view(m_imageName.c_str())))
    {
        m_image = std::make_unique<engImage>();
        m_image->Load(std::string(m_imageName));
    }
}

void BlinkEntityBehaviour::Start()
{
    m_target = dynamic_cast<ItemEntity*>(GetOwner());
    // Red replaces this colour during the blinking, and each off phase puts it back, so a colour
    // that other code sets meanwhile is overwritten.
    if (m_target)
        m_savedColour = m_target->GetColour();
}

void BlinkEntityBehaviour::Update(float dt)
{
    if (IsDestroyPending())
        return;
    m_elapsed += dt;
    // Testing m_on as well lets a phase that is still on when the duration ends run out first.
    if (m_elapsed < m_duration || m_on)
    {
        if (m_toggleTimer > 0.0f)
        {
            m_toggleTimer -= dt;
            return;
        }
        m_on = !m_on;
        // Seconds per phase, not per full cycle: a frequency of 4 sets the timer to 0.25.
        m_toggleTimer = 1.0f / m_frequency;
        if (m_target)
            m_target->SetColour(m_on ? kBlinkRed : m_savedColour);
        return;
    }
    GameObject::DestroyComponent(this);
    if (m_target)
        m_target->SetColour(m_savedColour);
}

void BlinkEntityBehaviour::Render()
{
    if (m_target || !m_on || !m_image)
        return;
    const IRenderWorld* world = IRenderWorld::Current();
    if (!world)
        return;
    const IRenderWorld::View view = world->GetRenderView();
    const vec2i cell = GetTransform()->GetCell();
    const float size = static_cast<float>(view.cellSize);
    // Only the camera offset is rounded: offset 10.4, cell 4 and size 32 give 10 + 128 = 138.
    const float left = std::round(view.cameraOffset.x) + static_cast<float>(cell.x) * size;
    const float top = static_cast<float>(cell.y) * size + std::round(view.cameraOffset.y);
    engImage* image = m_image.get();
    PushFnDrawer(kOverlayLayer,
                 [image, left, top, size]() { ::Render::DrawSquareNow(left, top, size, image->GetHandle()); });
}
