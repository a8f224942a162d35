// One frame animation of the catalogue: frames shown at a fixed frame rate, drawn as one or more
// image layers, with named events at positions of its play order. Shared by its players and
// read-only while they play.
#pragma once

#include "Source/Game/render/AnimationLayer.h"
#include "core/BBox.h"
#include "core/HashString.h"
#include "core/ReferenceCount.h"
#include "framework/engXmlNode.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class Animation : public ReferenceCount
{
public:
    // The most frames an animation or a layer may count, and the highest frame a move may name:
    // counts beyond it would make records and play orders of any size from a few bytes of text.
    static constexpr int32_t kMaxFrames = 10000;

    Animation();

    // Fills the animation from one "ani" element: the single-layer form ("file", "mask" and
    // "scale" on the element itself) and the "layers/layer" elements, each with its moves, then
    // the events. Layers marked "preview" are read only with previewLayers. Move lists are padded
    // to the animation's frames. Loading again empties the lists first.
    void Load(engXmlNode element, bool previewLayers = false);
    // Writes the animation into an empty "ani" element in the form Load reads.
    void Save(engXmlNode element) const;

    // The play order written as text: parts separated by "," each give one entry; text of fewer
    // than two parts gives one entry per character, its digit, with 0 and every other character
    // standing for 10. Text that gives no entry is the order 1, 2, ..., count.
    static std::vector<int32_t> ParseOrder(std::string_view text, int32_t count);
    // The text of a play order; empty when it is 1, 2, ..., count, which ParseOrder makes of no
    // text. Entries of 1 to 10 are written as digits ("0" for 10), others each followed by ",".
    static std::string OrderText(const std::vector<int32_t>& order, int32_t count);

    // Position of the animation in the catalogue when it was added.
    int32_t catalogueIndex = 0;
    int32_t frames = 0;
    // Frames per second; 0 never advances.
    int32_t framerate = 0;
    HashString name;
    // A player restarts at the end; shared by every player of the animation.
    bool continuously = true;
    // The frame-animation editor draws a new-style entry through its own draw.
    bool isNew = true;
    std::vector<AnimationLayer> layers;
    std::vector<AnimationEvent> events;
    // Entry i is the 1-based frame shown at position i.
    std::vector<int32_t> order;
    // A finished player leaves the catalogue's update list.
    bool remove = false;
    float aniScale = 1.0f;
    bool needDone = false;
    // Used by the frame-animation editor's drawing; not read from the file.
    BBox boundingBox;

private:
    void LoadLayer(engXmlNode element);
    static void LoadMoves(engXmlNode layerElement, int32_t frames, std::vector<AnimationMove>& moves);
    static void SaveMoves(const std::vector<AnimationMove>& moves, engXmlNode layerElement);
};
