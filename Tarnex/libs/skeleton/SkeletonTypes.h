// Ids, enums, callbacks and forward declarations of the skeletal-animation runtime, for headers
// that only pass its objects along.
#pragma once

#include <functional>
#include <string>

namespace Skel
{
class Animation;
class AnimationState;
class AnimationStateData;
class Atlas;
class Attachment;
class AttachmentLoader;
class Bone;
class IkConstraint;
class Skeleton;
class SkeletonData;
class Skin;
class Slot;
struct AtlasPage;
struct AtlasRegion;
struct Event;
struct EventData;
struct TrackEntry;

// The kinds of attachment, numbered as attachment loaders receive them.
enum class AttachmentType
{
    Region = 0,
    BoundingBox = 1,
    Mesh = 2,
    SkinnedMesh = 3,
};

// Reads a whole file into contents; false when it cannot be opened or read. The application
// supplies it, so skeletons and atlases are read through its own file layer.
using FileReader = std::function<bool(const std::string& path, std::string& contents)>;

// Loads the picture of an atlas page from path: on success it sets the page's renderer object
// (whose deleter releases the picture) and the page's width and height in pixels, and answers
// true. On failure the page keeps no renderer object.
using TextureLoader = std::function<bool(AtlasPage& page, const std::string& path)>;
} // namespace Skel
