// The background layers behind the block world: the sky images blended by the time of day, drawn
// full screen, as a repeated strip or as drifting clouds, and the animated scenery of skeleton
// layers, whose skeletons are made at the first animation request and advanced by Update.
#pragma once

#include "Source/Game/render/SpineAnimationEntity.h"
#include "core/BaseString.h"
#include "core/Color4i.h"
#include "core/ReferenceCount.h"
#include "core/Singleton.h"
#include "core/Vec2.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class IRenderWorld;
class qoMPImage;
class TiXmlElement;

// One layer of a background set, as read from its "layer" element.
struct BackgroundLayer
{
    // The "type" attribute: "cloud" 1, "static" 2, anything else 0.
    static constexpr int32_t kPlain = 0;
    static constexpr int32_t kCloud = 1;
    static constexpr int32_t kStatic = 2;

    struct Cloud
    {
        float x = 0.0f, y = 0.0f, speedX = 0.0f, speedY = 0.0f;
    };

    // Day, sunset and night; null where the layer has none.
    std::array<Ref<qoMPImage>, 3> images;
    float scale = 1.0f;
    vec2f offset{0.0f, 0.0f};
    bool repeat = false;
    bool fullscreen = false;
    // The range of cloud speeds (lowest, highest), pixels per second.
    vec2f velocity{0.0f, 0.0f};
    vec2f parallaxRatio{0.1f, 0.1f};
    int32_t type = kPlain;
    // Made at the layer's first draw and kept.
    std::vector<Cloud> clouds;
    String skeletonPath;
    // Day-phase key -> animation name.
    std::map<String, String> animationNames;
    vec2i skeletonSize{0, 0};
    // Made by the first animation request that finds the skeleton; null until then.
    Ref<SpineAnimationEntity> skeleton;
    Color4i colour{0, 0, 0, 255};

    // How many of the three images the layer has.
    int32_t ImageCount() const;
    // The animation of a day-phase key; empty for a key the layer does not name.
    String AnimationFor(const String& key) const;
};

class Backgrounds : public IInstance<Backgrounds>
{
public:
    // The time-of-day names, indexing a layer's images.
    static constexpr std::array<const char*, 3> kTimeNames = {"day", "sunset", "night"};
    // Repeated strips are scaled against a screen of this height.
    static constexpr float kReferenceHeight = 1080.0f;

    // One image of the sky pass: its alpha 0..255 and its index 0..2.
    using ImagePair = std::pair<int32_t, int32_t>;

    Backgrounds();
    ~Backgrounds() override;

    // Loads the set "backgrounds/NAME/layers" of the definitions document; when there is none, the
    // set of the background name of the planet type so named (GetPlanetBackgroundName of the
    // given render world, else of the current one); when that is missing too, no layers.
    void Load(const String& name, IRenderWorld* world = nullptr);
    // Replaces every layer by the "layer" children of a "layers" element (null: no layers).
    void LoadLayers(const TiXmlElement* node);

    // Draws each layer's images at once, layer by layer, each image of the pairs in their order:
    // pairs of {alpha 0..255, image index 0..2}, the camera offset (the sky pass passes its own
    // position) and clip {top, bottom} in screen pixels (the bottom is the line where the sky ends).
    void DrawLayers(const std::vector<ImagePair>& images, const vec2f& camera, const vec2i& clip);
    // Draws every layer's skeleton at once, in white: a "static" layer at its offset, a repeated
    // one as a strip of copies along the screen's bottom, a plain one shifted by the camera, a
    // cloud layer at each cloud.
    void DrawSkeletons(const vec2f& camera);
    // Switches every layer's skeleton to the animation of the day-phase key ("day", "day_night",
    // "night", "night_day" and their "_red" forms), looping or once, from the fraction on; a layer
    // without its skeleton yet makes it first (a path that does not load is tried again at the
    // next request).
    void PlayAnimation(const String& key, bool loop, float fraction);
    // Moves the clouds by their speed (horizontally) and advances the skeletons over dt seconds.
    void Update(float dt);

    // The screen in pixels that drawing fills; the world's sky pass hands over its own.
    void SetScreenSize(const vec2i& size) { m_screen = size; }
    const std::vector<std::unique_ptr<BackgroundLayer>>& GetLayers() const { return m_layers; }

    const String& GetAnimationKey() const { return m_key; }
    bool IsAnimationLooping() const { return m_loop; }
    float GetAnimationFraction() const { return m_fraction; }

private:
    void DrawImage(BackgroundLayer& layer, int32_t index, int32_t alpha, const vec2f& camera, const vec2i& clip);
    void DrawRepeated(const BackgroundLayer& layer, qoMPImage& image, uint32_t colour, const vec2f& camera,
                      const vec2i& clip);
    void DrawClouds(BackgroundLayer& layer, qoMPImage& image, uint32_t colour, const vec2f& camera);
    // The layer's clouds, made at the first call for things of the size; wraps each cloud that
    // left the screen round to the other side and calls draw with its top-left corner.
    template <class DrawAt>
    void ForEachCloud(BackgroundLayer& layer, const vec2i& size, const vec2f& camera, DrawAt drawAt);

    std::vector<std::unique_ptr<BackgroundLayer>> m_layers;
    vec2i m_screen{0, 0};
    String m_key;
    bool m_loop = false;
    float m_fraction = 0.0f;
};
