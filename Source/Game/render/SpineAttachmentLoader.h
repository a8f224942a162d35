// The game's attachment loader for skeleton files: every region, mesh and skinned mesh gets a
// picture of its own, the file folder + "/" + its path, loaded when an entity first sets up its
// skeleton (or when first drawn), with
// texture coordinates over the whole picture. It also copies attachments, optionally onto another
// picture, for re-textured skins.
#pragma once

#include "Tarnex/libs/skeleton/AttachmentLoader.h"

#include <memory>
#include <string>

class engImage;
namespace Skel
{
class RegionAttachment;
class SkeletonData;
class Skin;
} // namespace Skel

class SpineAttachmentLoader : public Skel::AttachmentLoader
{
public:
    explicit SpineAttachmentLoader(std::string folder) : m_folder(std::move(folder)) {}

    static std::unique_ptr<SpineAttachmentLoader> Create(const std::string& folder)
    {
        return std::make_unique<SpineAttachmentLoader>(folder);
    }

    // Regions, meshes and skinned meshes get a picture named folder + "/" + path, whether or not
    // the file exists (a missing picture draws nothing); bounding boxes get none. Any other kind
    // sets the error and makes nothing.
    std::shared_ptr<Skel::Attachment> NewAttachment(Skel::Skin& skin, Skel::AttachmentType type,
                                                    const std::string& name, const std::string& path,
                                                    std::string& error) override;

    // A copy of a region, mesh or skinned mesh that draws the picture imageName (loaded at once;
    // a name outside the game's folders draws nothing), or, with an empty imageName, its own
    // picture's file in a picture object of its own. The
    // region sizes come from the new picture. Null for other kinds and for no attachment.
    static std::shared_ptr<Skel::Attachment> CopyAttachment(const Skel::Attachment* attachment,
                                                            const std::string& imageName);

    // The picture an attachment draws; null for none.
    static engImage* ImageOf(const Skel::Attachment& attachment);
    // The picture of a region as drawing asks for it: loaded if it is not yet, and while the
    // region has no sizes, the region takes its sizes from the picture. Null for none.
    static engImage* PreparedRegionImage(Skel::RegionAttachment& region);
    // Loads the picture of every attachment of the skeleton data's skins, so that an attachment
    // shown for the first time in play (an animation switching attachments, a skin put on) loads
    // nothing while drawing; the regions still take their sizes when first drawn.
    static void LoadPictures(const Skel::SkeletonData& data);
    // The same for one skin (a copy put together at run time, a re-textured one).
    static void LoadPictures(const Skel::Skin& skin);

    const std::string& GetFolder() const { return m_folder; }

private:
    std::string m_folder;
};
