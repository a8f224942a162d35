// Frame animations: reading and writing one "ani" element, and the play-order text.
#include "Source/Game/render/Animation.h"

#include "Source/Game/render/MaskSprite.h"
#include "core/CoreServices.h"
#include "core/XmlParam.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace
{
// The shortest text that reads back as the same float.
std::string FloatText(float value)
{
    // to_chars writes no terminator, so the string ends at result.ptr; the shortest form of a
    // float, such as -1.1754944e-38, fits well into 32 characters.
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

// A move coordinate: whole numbers as such, others with two decimals cut (not rounded).
std::string CoordinateText(float value)
{
    // The largest float has 39 digits before the point; with a sign, the point and six decimals
    // that makes 47 characters, so 64 are enough.
    char text[64];
    // Infinity equals its own trunc, hence the finite test; it is printed below as a word with no
    // point to cut at.
    if (std::isfinite(value) && value == std::trunc(value))
    {
        std::snprintf(text, sizeof text, "%.0f", static_cast<double>(value));
        return text;
    }
    std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    std::string out = text;
    // Keeps the point and two digits after it: 1.239 is printed as "1.239000" and becomes "1.23".
    const size_t dot = out.find('.');
    if (dot != std::string::npos && out.size() > dot + 3)
        out.resize(dot + 3);
    return out;
}

// An alpha fraction as a byte: times 255, cut toward zero; fractions outside 0..1 (and NaN, as 0)
// are held to the byte's range, since the conversion of such values is undefined.
uint8_t AlphaByte(float fraction)
{
    const float scaled = fraction * 255.0f;
    // The negated test also catches NaN, for which the comparison is false. A fraction of 0.5
    // scales to 127.5 and ends as 127.
    if (!(scaled > 0.0f))
        return 0;
    return static_cast<uint8_t>(std::min(scaled, 255.0f));
}

// A frame count from the file, held to Animation::kMaxFrames with a warning.
int32_t FrameCount(engXmlNode element, const char* what, int32_t count)
{
    // Only the upper end is held: 0 and negative counts pass unchanged, and the loops that fill
    // orders and moves up to the count then add nothing.
    if (count <= Animation::kMaxFrames)
        return count;
    CoreServices::Log(CoreServices::kWarning,
                      std::string("Animation '") + XmlParam::GetString(element, "name", String()).c_str() + "': " +
                          what + " " + std::to_string(count) + " cut to " + std::to_string(Animation::kMaxFrames));
    return Animation::kMaxFrames;
}

void SetBool(engXmlNode element, const char* name, bool value) { element.SetAttribute(name, value ? "true" : "false"); }
} // namespace

Animation::Animation() = default;

// Reads a play order in one of two forms: two or more non-empty parts between commas are numbers,
// any other text is one frame per character. "3,1,12" gives 3, 1, 12, while "130" gives 1, 3, 10
// and "12" gives 1, 2.
std::vector<int32_t> Animation::ParseOrder(std::string_view text, int32_t count)
{
    std::vector<int32_t> order;
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size())
    {
        // With no further comma, find returns npos and min turns it into the text's end; start
        // then passes the size and the loop stops. Empty parts, as in "1,,2", are dropped.
        const size_t comma = std::min(text.find(',', start), text.size());
        if (comma > start)
            parts.emplace_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    if (parts.size() >= 2)
    {
        for (const std::string& part : parts)
            order.push_back(XmlParam::TextToInt(part.c_str()));
    }
    else
    {
        // Any character other than 1 to 9 counts as 10, which covers the 0 that OrderText writes
        // for a 10.
        for (char c : text)
            order.push_back(c >= '1' && c <= '9' ? c - '0' : 10);
    }
    // Only an empty text arrives here without entries; it means the plain order 1 to count, or
    // nothing for a count of 0 or less.
    if (order.empty())
        for (int32_t i = 1; i <= count; ++i)
            order.push_back(i);
    return order;
}

// Gives an empty text when the attribute can be left out. Otherwise entries that all lie in 1 to
// 10 take one character each, and a larger one switches the whole list to numbers with commas: 2,
// 1, 10 becomes "210", and 2, 12 becomes "2,12,".
std::string Animation::OrderText(const std::vector<int32_t>& order, int32_t count)
{
    // The plain order 1, 2, 3 ... of at least count entries goes unwritten, also when it names
    // frames past the count.
    bool isDefault = static_cast<int64_t>(order.size()) >= std::max<int32_t>(count, 0);
    // An order shorter than count is not plain even if it counts up: 1, 2 with a count of 3 is
    // written as "12".
    for (size_t i = 0; isDefault && i < order.size(); ++i)
        isDefault = order[i] == static_cast<int32_t>(i) + 1;
    if (isDefault)
        return {};
    const bool digits = std::all_of(order.begin(), order.end(), [](int32_t e) { return e >= 1 && e <= 10; });
    std::string text;
    for (int32_t entry : order)
    {
        if (digits)
            text += entry == 10 ? '0' : static_cast<char>('0' + entry);
        else
            text += std::to_string(entry) + ",";
    }
    return text;
}

// Replaces the layers and events, so an object can be loaded again. The frame count has to be read
// before the order and the layers, which use it as their default length.
void Animation::Load(engXmlNode element, bool previewLayers)
{
    name = HashString(XmlParam::GetString(element, "name", String()));
    frames = FrameCount(element, "frames", XmlParam::GetInt(element, "frames", 0));
    framerate = XmlParam::GetInt(element, "framerate", 0);
    continuously = XmlParam::GetBool(element, "continuously", true);
    remove = XmlParam::GetBool(element, "remove", false);
    aniScale = XmlParam::GetFloat(element, "ani_scale", 1.0f);
    const float scale = XmlParam::GetFloat(element, "scale", 1.0f);
    isNew = XmlParam::GetBool(element, "isnew", true);
    needDone = XmlParam::GetBool(element, "needDone", false);
    boundingBox = BBox();
    order = ParseOrder(XmlParam::GetString(element, "order", String()).c_str(), frames);

    layers.clear();
    if (const String file = XmlParam::GetString(element, "file", String()); !file.empty())
    {
        AnimationLayer root;
        root.root = true;
        root.file = file;
        root.mask = XmlParam::GetString(element, "mask", String());
        root.sprite = MaskSprite::Create(root.file.c_str(), root.mask.c_str());
        // The element's own scale applies to this root layer alone; the layers below it read
        // theirs in LoadLayer.
        root.scaleX = root.scaleY = scale;
        root.frames = frames;
        layers.push_back(std::move(root));
    }

    events.clear();
    if (TiXmlElement* list = XmlParam::FindByPath(element, "layers"))
        for (TiXmlElement* e = list->FirstChildElement("layer"); e; e = e->NextSiblingElement("layer"))
            if (previewLayers || !XmlParam::GetBool(e, "preview", false))
                LoadLayer(e);
    if (TiXmlElement* list = XmlParam::FindByPath(element, "events"))
        for (TiXmlElement* e = list->FirstChildElement("event"); e; e = e->NextSiblingElement("event"))
            events.push_back({XmlParam::GetString(e, "name", String()), XmlParam::GetInt(e, "frame", 0)});
}

void Animation::LoadLayer(engXmlNode element)
{
    AnimationLayer layer;
    layer.preview = XmlParam::GetBool(element, "preview", false);
    layer.show = XmlParam::GetBool(element, "show", true);
    // An unnamed layer is numbered by its place in the list, the root included: after a root the
    // first one is "layer2". Skipped preview layers do not count.
    layer.name = XmlParam::GetString(element, "name", String("layer" + std::to_string(layers.size() + 1)));
    layer.nameHash = HashName(layer.name.c_str());
    layer.file = XmlParam::GetString(element, "file", String());
    layer.mask = XmlParam::GetString(element, "mask", String());
    const vec2f scale = XmlParam::GetXY(element, "scale", vec2f(1.0f, 1.0f));
    layer.scaleX = scale.x;
    layer.scaleY = scale.y;
    // Two parents up from the layer is the animation's element, whose name FrameCount puts into
    // its warning.
    layer.frames =
        FrameCount(element.GetParent().GetParent(), "layer frames", XmlParam::GetInt(element, "frames", frames));
    layer.mirror = XmlParam::GetBool(element, "mirror", false);
    layer.height = XmlParam::GetFloat(element, "height", 0.0f);
    layer.sprite = MaskSprite::Create(layer.file.c_str(), layer.mask.c_str());
    layer.order = ParseOrder(XmlParam::GetString(element, "order", String()).c_str(), layer.frames);
    // Passes the animation's frame count, not the layer's: with 10 animation frames and 4 layer
    // frames the layer still gets 10 moves.
    LoadMoves(element, frames, layer.moves);
    layers.push_back(std::move(layer));
}

// Expands sparse moves into one entry per frame, entry i for frame i + 1, given an empty list and
// ascending frames. Each move holds until the next: moves at frames 1 and 4 of 5 give the first
// one three times and the second twice.
void Animation::LoadMoves(engXmlNode layerElement, int32_t frames, std::vector<AnimationMove>& moves)
{
    // Stands in for the frames ahead of the first move: if that one is at frame 3, two default
    // moves precede it.
    AnimationMove previous;
    int32_t previousFrame = 0;
    if (TiXmlElement* list = XmlParam::FindByPath(layerElement, "moves"))
        for (TiXmlElement* e = list->FirstChildElement("move"); e; e = e->NextSiblingElement("move"))
        {
            AnimationMove move;
            const vec2f position = XmlParam::GetXY(e, "pos", vec2f(0.0f, 0.0f));
            move.x = position.x;
            move.y = position.y;
            move.angle = XmlParam::GetInt(e, "angle", 0);
            move.show = XmlParam::GetBool(e, "show", true) ? 1 : 0;
            move.alpha = AlphaByte(XmlParam::GetFloat(e, "alpha", 1.0f));
            int32_t frame = XmlParam::GetInt(e, "frame", 0);
            // A missing frame reads as 0 and means the frame right after the previous move.
            if (frame < 1)
                frame = previousFrame + 1;
            // Has to come before the gap is filled, since each skipped frame costs an entry. The
            // previous move and frame stay as they were, so the next move counts from the last one
            // kept.
            if (frame > kMaxFrames)
            {
                CoreServices::Log(CoreServices::kWarning, "Animation move at frame " + std::to_string(frame) +
                                                              " skipped: frames go up to " +
                                                              std::to_string(kMaxFrames));
                continue;
            }
            for (int32_t skipped = previousFrame + 1; skipped < frame; ++skipped)
                moves.push_back(previous);
            moves.push_back(move);
            previous = move;
            previousFrame = frame;
        }
    // The last move holds to the end, or a default one fills every frame if there were none; a
    // list already longer than frames is not cut.
    const AnimationMove fill = moves.empty() ? AnimationMove() : moves.back();
    while (static_cast<int64_t>(moves.size()) < frames)
        moves.push_back(fill);
}

// Writes the attributes that Load reads. Those left out here, such as ani_scale at 1 or isnew at
// true, rely on Load's defaults, so a default must change in both places.
void Animation::Save(engXmlNode element) const
{
    element.SetAttribute("name", name.Text().c_str());
    element.SetAttributeInt("frames", frames);
    element.SetAttributeInt("framerate", framerate);
    SetBool(element, "continuously", continuously);
    if (aniScale != 1.0f)
        element.SetAttribute("ani_scale", FloatText(aniScale).c_str());
    if (remove)
        SetBool(element, "remove", true);
    if (!isNew)
        SetBool(element, "isnew", false);
    if (needDone)
        SetBool(element, "needDone", true);
    if (const std::string text = OrderText(order, frames); !text.empty())
        element.SetAttribute("order", text.c_str());

    engXmlNode list;
    for (const AnimationLayer& layer : layers)
    {
        if (layer.root)
        {
            element.SetAttribute("file", layer.file.c_str());
            if (!layer.mask.empty())
                element.SetAttribute("mask", layer.mask.c_str());
            // Load gives the root the same scale on both axes, so scaleX stands for both.
            if (layer.scaleX != 1.0f)
                element.SetAttribute("scale", FloatText(layer.scaleX).c_str());
            continue;
        }
        // Created at the first layer that is not the root, so an animation with only a root gets
        // no "layers" element.
        if (!list.IsValid())
            list = element.AddChild("layers");
        engXmlNode e = list.AddChild("layer");
        e.SetAttribute("name", layer.name.c_str());
        if (!layer.file.empty())
            e.SetAttribute("file", layer.file.c_str());
        if (!layer.mask.empty())
            e.SetAttribute("mask", layer.mask.c_str());
        // Scales 2 and 3 become "2,3", 2 and 2 become "2", and 1 and 1 are left to the default.
        if (layer.scaleX != layer.scaleY)
            e.SetAttribute("scale", (FloatText(layer.scaleX) + "," + FloatText(layer.scaleY)).c_str());
        else if (layer.scaleX != 1.0f)
            e.SetAttribute("scale", FloatText(layer.scaleX).c_str());
        e.SetAttributeInt("frames", layer.frames);
        if (layer.preview)
            SetBool(e, "preview", true);
        SetBool(e, "show", layer.show);
        if (layer.height > 0.0f)
            e.SetAttribute("height", FloatText(layer.height).c_str());
        if (layer.mirror)
            SetBool(e, "mirror", true);
        if (const std::string text = OrderText(layer.order, layer.frames); !text.empty())
            e.SetAttribute("order", text.c_str());
        SaveMoves(layer.moves, e);
    }

    if (!events.empty())
    {
        engXmlNode eventList = element.AddChild("events");
        for (const AnimationEvent& event : events)
        {
            engXmlNode e = eventList.AddChild("event");
            e.SetAttribute("name", event.name.c_str());
            e.SetAttributeInt("frame", event.frame);
        }
    }
}

// Packs the list the way LoadMoves unpacks it, writing a move only where it differs from the one
// before. A, A, A, B, B becomes A without a frame and B with frame 4; the repeats at the end are
// restored by the fill up to the frame count.
void Animation::SaveMoves(const std::vector<AnimationMove>& moves, engXmlNode layerElement)
{
    if (moves.empty())
        return;
    engXmlNode list = layerElement.AddChild("moves");
    size_t lastWritten = 0;
    for (size_t i = 0; i < moves.size(); ++i)
    {
        const AnimationMove& move = moves[i];
        if (i > 0 && move == moves[i - 1])
            continue;
        engXmlNode e = list.AddChild("move");
        e.SetAttribute("pos", (CoordinateText(move.x) + "," + CoordinateText(move.y)).c_str());
        if (move.angle != 0)
            e.SetAttributeInt("angle", move.angle);
        if (move.show == 0)
            SetBool(e, "show", false);
        if (move.alpha != 255)
            e.SetAttribute("alpha", FloatText(static_cast<float>(move.alpha) / 255.0f).c_str());
        // Needed only after skipped repeats, where counting on from the previous move would land
        // too early: lastWritten 0 and i 3 give frame 4, while i 1 needs no number.
        if (i > 0 && lastWritten + 1 < i)
            e.SetAttributeInt("frame", static_cast<int32_t>(i) + 1);
        lastWritten = i;
    }
}
