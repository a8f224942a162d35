// What the skeleton runtime (Tarnex/libs/skeleton) requires of the application: atlas page
// pictures made as framework images and whole files read through the engine's file layer. They
// serve every skeletal animation of the program.
#pragma once

#include "Tarnex/libs/skeleton/SkeletonTypes.h"

#include <memory>
#include <string>

class engImage;

namespace engSpineRuntime
{
// Loads the page picture from path as an engine image: on success the image becomes the page's
// renderer object (disposed with it) and the page takes the picture's size. On failure the
// picture is deleted and the page keeps no renderer object.
bool CreatePageTexture(Skel::AtlasPage& page, const std::string& path);
// Reads the whole file into contents; false, with contents empty, when it cannot be opened or
// fully read.
bool ReadFile(const std::string& path, std::string& contents);

// The two above in the form the runtime takes them.
const Skel::TextureLoader& TextureLoader();
const Skel::FileReader& FileReader();

// A renderer object that owns the picture: the image is deleted with the last holder.
std::shared_ptr<void> OwnPicture(engImage* picture);
// The picture of a renderer object made by OwnPicture (null for none).
engImage* PictureOf(const std::shared_ptr<void>& rendererObject);
// A region or mesh attachment (type) that shows the whole picture, which it owns: white, and
// with texture coordinates over the picture from corner to corner.
std::shared_ptr<Skel::Attachment> NewWholePictureAttachment(Skel::AttachmentType type, const std::string& name,
                                                            engImage* picture);
} // namespace engSpineRuntime
