// One playing instance of a frame animation: its frame clock, its events and its own copies of
// the animation's layers, drawn by its owner inside the owner's own drawing. Tweens can move,
// fade, scale or turn the whole animation.
#pragma once

#include "Source/Game/render/Animation.h"
#include "Source/Game/render/AnimationContainer.h"
#include "Source/Game/render/IAnimation.h"

#include <cstdint>
#include <string_view>
#include <vector>

class Animator;

class AnimationEntity : public IAnimation, public AnimationContainer
{
public:
    // Holds a reference on the animation (which may be null), takes its remove flag and makes the
    // player's copies of its layers.
    explicit AnimationEntity(Animation* animation);
    // Leaves the catalogue's update list.
    ~AnimationEntity() override;

    // The current frame's layers in list order, each at position + the player's own position +
    // the tween offset + its move offset, scaled by the animation's scale times scale; mirror
    // flips the offsets and angles horizontally (not the vertical offset).
    void Draw(const vec2f& position, float scale, bool mirror, int32_t angle) override;
    // The frame clock: the event is cleared, the tweens run, then, unless paused, the position
    // steps on by one when 1 / framerate seconds have gathered (at most one step per update; the
    // rest of the time is dropped). At the end it restarts when the animation repeats, else stays.
    void Update(float dt) override;
    int32_t GetKind() const override { return kFrameAnimation; }
    const String& GetEvent() const override { return m_event; }
    void SetEvent(const String& name) override { m_event = name; }
    void ClearEvent() override { m_event.clear(); }
    // From the first position, firing its events; loop sets the animation's repeat flag, which
    // every player of that animation shares.
    void Play(bool loop) override;
    void Stop() override { m_playing = false; }
    // Playing and at (or past) the last position of the play order.
    bool IsFinished() const override;
    bool IsPlaying() const override { return m_playing; }
    bool IsPaused() const override { return m_paused; }
    bool IsLooping() const override { return false; }
    void SetPaused(bool paused) override { m_paused = paused; }
    void SetManual(bool) override {}
    bool IsManual() const override { return false; }
    void SetFrozen(bool) override {}
    // The current event becomes the name of the last event at the current position.
    virtual void FireFrameEvents();

    // The tween pass runs inside the frame clock.
    void UpdateAnimations(float dt) override { Update(dt); }

    // Entries of the animation's play order (0 without an animation).
    int32_t GetOrderCount() const;
    // The player's layer of that name, letter case ignored; null when none.
    AnimationLayer* FindLayer(std::string_view name);
    // The move record of the named layer (the player's copy) in the current frame; null when no
    // layer has the name, the frame is below 1 or the layer has no record for it.
    const AnimationMove* GetLayerMove(std::string_view name) const;
    // Gives the first layer whose hash and name match (letter case ignored) the sprite instead of
    // its own. A plain sprite is drawn without a mask image.
    void SetLayerSprite(const HashString& name, Sprite* sprite);
    void SetLayerVisible(const HashString& name, bool show);
    // Asks the catalogue to read the animation again from its file, then copies its layers anew.
    void Reload();

    // The draw of block borders: every shown layer fitted into a box of width by height, at the
    // position phase steps ahead in the play order (phase above 0), with the caller's mirror and
    // neither mask, move alpha nor height rule.
    void DrawFitted(const vec2f& position, int32_t width, int32_t height, bool mirror, int32_t angle, int32_t phase);
    // The frame-animation editor's draw of an entry at a given height: every shown layer drawn
    // height * scale * the animation's scale high, its mask first; move alpha is not applied.
    void DrawToHeight(const vec2f& position, float height, float scale, bool mirror, int32_t angle);
    // The frame-animation editor's draw: as Draw, with preview layers too, the selected layers
    // tinted, preview layers (every layer when dim) faint, small squares for layers without
    // images, and the animation's bounding box outlined.
    void DrawForEditor(const vec2f& position, float scale, bool mirror, int32_t angle,
                       const std::vector<int32_t>& selected, bool dim);

    Animation* GetAnimation() const { return m_animation.Get(); }
    // The position in the play order.
    int32_t GetOrderPosition() const { return m_orderPosition; }
    // Moves to the position of the play order (kept within it), so that players of one animation
    // need not run in step.
    void SetOrderPosition(int32_t position);
    const std::vector<AnimationLayer>& GetLayers() const { return m_layers; }
    // The player's copies of the layers, for the frame-animation editor, which edits them in step
    // with the animation's own layers.
    std::vector<AnimationLayer>& GetEditableLayers() { return m_layers; }
    // Whether a finished run takes the player off the catalogue's update list.
    bool IsRemovedWhenFinished() const { return m_remove; }
    // Added to the drawing position; owners set it (an animated cell puts its centre here).
    void SetDrawPosition(const vec2f& position) { m_drawPosition = position; }
    const vec2f& GetDrawPosition() const { return m_drawPosition; }

private:
    friend class Animator;

    // How one layer is drawn by the forms of drawing.
    struct LayerStyle
    {
        bool preview = false;
        bool tinted = false;
        bool faint = false;
        bool placeholder = false;
    };

    void BuildLayers();
    // The 1-based frame at the position, or 0 when the position is outside the play order.
    int32_t FrameAt(int32_t position) const;
    // The resource's move record f of layer i; null when there is none.
    const AnimationMove* ResourceMove(size_t layer, int32_t f) const;
    // Where the fitted and the editor's draws put layer i in frame f: at position plus the tween
    // offset and the player's own position, moved by the frame's move (its offsets times
    // moveScale, x and the angle turned by the mirror); without a move record the layer stays
    // there at the caller's angle. False when the move hides the layer.
    bool PlaceLayer(size_t layer, int32_t f, const vec2f& position, float moveScale, bool mirror, int32_t angle,
                    vec2f& centre, float& rotation) const;
    void DrawLayers(const vec2f& position, float scale, bool mirror, int32_t angle,
                    const std::vector<int32_t>* selected, bool dim);
    void DrawLayer(size_t index, int32_t f, const vec2f& position, float e, bool mirror, int32_t angle,
                   const LayerStyle& style);

    Ref<Animation> m_animation;
    // Index into the play order. A whole int, so that play orders of any length step through.
    int32_t m_orderPosition = 0;
    bool m_remove = false;
    std::vector<AnimationLayer> m_layers;
    float m_frameTimer = 0.0f;
    String m_event;
    vec2f m_drawPosition{0.0f, 0.0f};
    bool m_paused = false;
    // The catalogue whose update list holds the player; cleared when that catalogue goes first.
    Animator* m_catalogue = nullptr;
};
