// The frame-animation player: its layer copies, frame clock, events and layer look-ups.
#include "Source/Game/render/AnimationEntity.h"

#include "Source/Game/render/Animator.h"
#include "Source/Game/render/MaskSprite.h"
#include "Tarnex/portable/Portable.h"

#include <algorithm>

namespace
{
// The first layer whose name equals name, letter case ignored.
template <class Layers>
auto FindNamed(Layers& layers, std::string_view name) -> decltype(&layers[0])
{
    // The comparison needs terminated text, which a string_view does not promise.
    const std::string text(name);
    for (auto& layer : layers)
        if (EngStrCmp(layer.name.c_str(), text.c_str(), false) == 0)
            return &layer;
    return nullptr;
}

// The first layer whose hash and name match.
AnimationLayer* FindHashed(std::vector<AnimationLayer>& layers, const HashString& name)
{
    // The hash is a cheap first test; comparing the names as well keeps apart two names that share
    // a hash.
    for (AnimationLayer& layer : layers)
        if (layer.nameHash == name.Hash() && EngStrCmp(layer.name.c_str(), name.Text().c_str(), false) == 0)
            return &layer;
    return nullptr;
}
} // namespace

AnimationEntity::AnimationEntity(Animation* animation) : m_animation(animation)
{
    if (m_animation)
        m_remove = m_animation->remove;
    BuildLayers();
}

AnimationEntity::~AnimationEntity()
{
    // Otherwise the catalogue would keep a pointer to a destroyed player.
    if (m_catalogue)
        m_catalogue->RemoveEntity(this);
}

void AnimationEntity::BuildLayers()
{
    m_layers.clear();
    if (!m_animation)
        return;
    for (const AnimationLayer& layer : m_animation->layers)
    {
        // Each player changes its own copies, so a swapped sprite or hidden layer does not reach
        // the shared animation. Rebuilding invalidates pointers from FindLayer.
        AnimationLayer copy = layer;
        copy.sprite = Sprite::Create(layer.sprite.Get());
        m_layers.push_back(std::move(copy));
    }
}

int32_t AnimationEntity::FrameAt(int32_t position) const
{
    // Frames count from 1, so 0 can stand for no frame.
    if (!m_animation || position < 0 || position >= static_cast<int32_t>(m_animation->order.size()))
        return 0;
    return m_animation->order[static_cast<size_t>(position)];
}

void AnimationEntity::Update(float dt)
{
    // An event is visible until the next update, paused or not; tweens also run while paused.
    ClearEvent();
    AnimationContainer::UpdateAnimations(dt);
    if (m_paused || !m_animation)
        return;
    m_frameTimer += dt;
    // The rate is tested for 0 before dividing. At 10 frames per second a step is due after 0.1
    // seconds.
    if (m_animation->framerate == 0 || m_frameTimer < 1.0f / static_cast<float>(m_animation->framerate))
        return;
    // Time left over is dropped, so one update moves at most one position.
    m_frameTimer = 0.0f;
    // The cast comes before the subtraction: an empty order gives -1 instead of a huge unsigned
    // number.
    if (m_orderPosition < static_cast<int32_t>(m_animation->order.size()) - 1)
    {
        ++m_orderPosition;
        FireFrameEvents();
    }
    else if (m_animation->continuously)
    {
        m_orderPosition = 0;
        FireFrameEvents();
    }
}

void AnimationEntity::Play(bool loop)
{
    m_orderPosition = 0;
    m_playing = true;
    // Update fires events only when it moves, so those of the first position are fired here.
    FireFrameEvents();
    if (m_animation)
        m_animation->continuously = loop;
}

void AnimationEntity::SetOrderPosition(int32_t position)
{
    const int32_t count = GetOrderCount();
    // std::clamp needs its upper bound not below the lower, hence the separate case for an empty
    // order.
    m_orderPosition = count > 0 ? std::clamp(position, 0, count - 1) : 0;
}

// True as soon as the last position is reached, before its time has run.
bool AnimationEntity::IsFinished() const { return m_playing && m_orderPosition >= GetOrderCount() - 1; }

void AnimationEntity::FireFrameEvents()
{
    if (!m_animation)
        return;
    // Events name positions, not frames: with the order 3, 1, 2 an event at 1 fires while frame 3
    // shows. If several match, the last one stays.
    for (const AnimationEvent& event : m_animation->events)
        if (event.frame == m_orderPosition + 1)
            m_event = event.name;
}

int32_t AnimationEntity::GetOrderCount() const
{
    return m_animation ? static_cast<int32_t>(m_animation->order.size()) : 0;
}

AnimationLayer* AnimationEntity::FindLayer(std::string_view name) { return FindNamed(m_layers, name); }

const AnimationMove* AnimationEntity::GetLayerMove(std::string_view name) const
{
    const AnimationLayer* layer = FindNamed(m_layers, name);
    const int32_t frame = FrameAt(m_orderPosition);
    // Frame 3 reads moves[2]; a frame beyond the layer's moves has none.
    if (!layer || frame < 1 || static_cast<size_t>(frame) > layer->moves.size())
        return nullptr;
    return &layer->moves[static_cast<size_t>(frame) - 1];
}

void AnimationEntity::SetLayerSprite(const HashString& name, Sprite* sprite)
{
    if (AnimationLayer* layer = FindHashed(m_layers, name))
        layer->sprite = sprite;
}

void AnimationEntity::SetLayerVisible(const HashString& name, bool show)
{
    if (AnimationLayer* layer = FindHashed(m_layers, name))
        layer->show = show;
}

void AnimationEntity::Reload()
{
    if (!m_animation)
        return;
    // The copies must be rebuilt afterwards; sprites and visibility set on them are lost, while
    // the play position stays.
    Animator::Instance()->Reload(m_animation.Get());
    BuildLayers();
}
