// The parallax scenery: sets of pictures that move against the grid as the camera moves, drawn in
// the world's parallax zones and chosen by where a zone lies in the world; a layer may show an
// animated skeleton instead of a picture.
#pragma once

#include "Source/Game/render/SpineAnimationEntity.h"
#include "core/BaseString.h"
#include "core/Color4f.h"
#include "core/Color4i.h"
#include "core/HashString.h"
#include "core/ReferenceCount.h"
#include "core/Singleton.h"
#include "core/Vec2.h"

#include <memory>
#include <vector>

class IRenderWorld;
class qoMPImage;
class TiXmlElement;

// One picture of a parallax set.
struct ParallaxLayer
{
    Ref<qoMPImage> image;
    float scale = 1.0f;
    // How strongly the layer follows the camera: 0 stays fixed to its zone like the grid.
    float factor = 0.5f;
    Color4i colour{255, 255, 255, 255};
    vec2f offset{0.0f, 0.0f};
    // The skeleton named by "spine" and its animation "ani"; the instance is made when the set
    // is read, when the skeleton catalogue knows the name, and advanced by Parallax::Update.
    String skeletonName;
    String animation;
    Ref<SpineAnimationEntity> skeleton;
};

// A stack of layers with the region of the world where it applies, in percent.
struct ParallaxSet
{
    HashString name;
    std::vector<ParallaxLayer> layers;
    // Depth below the horizon, and the share of the world's width.
    vec2f vertical{0.0f, 100.0f};
    vec2f horizontal{0.0f, 100.0f};
    // Red, green and blue 0..1; alpha 1.
    Color4f colour{1.0f, 1.0f, 1.0f, 1.0f};
};

class Parallax : public IInstance<Parallax>
{
public:
    Parallax();
    ~Parallax() override;

    // Loads the sets of the world's planet type: "parallax/NAME" of the definitions document for
    // the background name of the planet type, else "parallax/all"; no sets when neither exists.
    // The world is the current render world when none is given.
    void Load(IRenderWorld* world = nullptr);
    // Replaces all sets by the "item" children of the node (null: no sets).
    void LoadSets(const TiXmlElement* node);
    // Draws, at once, one of the sets that apply at the world position: zone number index among
    // them (modulo their count). The caller clips to the zone.
    void Draw(int32_t index, const vec2f& position, IRenderWorld* world = nullptr);
    // The colour of the first set that applies at the world position; white when none does.
    Color4f GetColor(const vec2f& position, IRenderWorld* world = nullptr) const;
    // Advances the layers' skeletons.
    void Update(float dt);

    const std::vector<ParallaxSet>& GetSets() const { return m_sets; }
    // Whether the set applies at the world position of that world.
    static bool Applies(const ParallaxSet& set, const vec2f& position, const IRenderWorld& world);

private:
    std::vector<ParallaxSet> m_sets;
    // Scratch list of the sets that apply, kept to spare a steady frame its allocation.
    std::vector<const ParallaxSet*> m_applying;
};
