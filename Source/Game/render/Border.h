// A block border definition: strips of grass, moss, snow or rock edge laid along the open sides of
// a cell, picked by which neighbours are empty, with small frame animations that run on cells.
#pragma once

#include "Source/Game/render/qoMPImage.h"
#include "core/Color3i.h"
#include "core/HashString.h"
#include "core/ReferenceCount.h"
#include "core/Vec2.h"

#include <cstdint>
#include <vector>

class Animation;
class AnimationEntity;
class TiXmlElement;

class Border : public ReferenceCount
{
public:
    // Side bits of a cell's open-side mask; the front sides are the same bits four higher.
    static constexpr int32_t kTop = 1;
    static constexpr int32_t kBottom = 2;
    static constexpr int32_t kLeft = 4;
    static constexpr int32_t kRight = 8;
    // The draw layer of the strips of a layer marked "ontop".
    static constexpr int32_t kOnTopLayer = 85;

    // One set of strips: where it goes and its pictures.
    struct Layer
    {
        // How far the strip is pushed out of the cell (x for the left and right sides, y for the
        // top and bottom).
        vec2f offset{0.0f, 0.0f};
        // Sides drawn on a front block, on a back or third-layer block, and one draw layer higher.
        uint8_t align = 0;
        uint8_t alignBack = 0;
        uint8_t alignFront = 0;
        bool onTop = false;
        Animation* animation = nullptr;
        std::vector<Ref<qoMPImage>> images;
        String name;
    };
    // An animation running on a cell.
    struct CellAnimation
    {
        int32_t x = 0, y = 0;
        Ref<AnimationEntity> player;
    };

    explicit Border(const HashString& name);
    ~Border() override;

    // Fills the border from its "border" element (see the catalogue's file): the flags, the
    // "files" or "layers" form of its layers, and its animations. The import is resolved by the
    // catalogue.
    void Load(const TiXmlElement* node);
    // Reads a "layer" element into a layer; every file path gets the prefix.
    static Layer ReadLayer(const TiXmlElement* node, const String& prefix);
    // The side bits of an "align" text: "1" top, "2" left, "3" right, "4" bottom.
    static uint8_t ParseAlign(const char* text);

    // Draws the strips of one cell: position its top-left corner, mask its open sides (front sides
    // in the upper four bits), back for a back or third-layer block, corners top-left, top-right,
    // bottom-right, bottom-left. Queued into the draw layers, or drawn at once when queued is
    // false.
    void Draw(const vec2f& position, float cellSize, int32_t variant, int32_t mask, int32_t layer, bool back,
              const Color3i corners[4], bool queued) const;
    // Starts the animation of that index on the cell unless it already runs there.
    void StartAnimation(const vec2i& cell, int32_t index);
    bool HasAnimationAt(const vec2i& cell) const;
    // The animated strips of one side of a cell, origin being the camera offset.
    void DrawAnimated(const vec2i& cell, const vec2f& origin, float cellSize, int32_t variant, int32_t side, bool back);
    void DrawLayerAt(const vec2i& cell, const vec2f& position, float size, int32_t image, float angle, size_t layer);
    // Counts the random-animation timer down and drops the cell animations that are finished or
    // out of view.
    void Update(float dt);

    const HashString& GetName() const { return m_name; }
    const std::vector<Layer>& GetLayers() const { return m_layers; }
    std::vector<Layer>& GetLayers() { return m_layers; }
    const std::vector<Animation*>& GetAnimations() const { return m_animations; }
    const std::vector<CellAnimation>& GetCellAnimations() const { return m_cellAnimations; }
    bool HidesBlockOnAnimate() const { return m_hideBlockOnAnimate; }
    const String& GetImport() const { return m_import; }
    const String& GetImportPath() const { return m_importPath; }
    const String& GetExclude() const { return m_exclude; }

private:
    HashString m_name;
    // Owned by the animation catalogue.
    std::vector<Animation*> m_animations;
    std::vector<CellAnimation> m_cellAnimations;
    std::vector<Layer> m_layers;
    bool m_autoAnimate = false;
    bool m_rowAnimate = false;
    float m_timer = 0.0f;
    float m_randomAnimate = 0.0f;
    bool m_hideBlockOnAnimate = false;
    String m_import;
    String m_importPath;
    String m_exclude;
};
