// The owner of the application's images: images made through it stay in its list, in the order
// they were added, so that they can be precached, unloaded or released together. The
// application base creates it at start-up and releases everything at shutdown.
#pragma once

#include "framework/engBaseObject.h"
#include "framework/engRect.h"

#include <cstdint>
#include <string>
#include <vector>

class engImage;
class engImagePack;

class engImageManager : public engBaseObject
{
public:
    engImageManager() = default;
    virtual ~engImageManager();
    engImageManager(const engImageManager&) = delete;
    engImageManager& operator=(const engImageManager&) = delete;

    // Releases and destroys every listed image, in list order; the list is emptied.
    virtual void ReleaseAll();
    // Does nothing.
    virtual void Reserved(int32_t value) { (void)value; }
    // A new image (an image part over the rectangle when one is given) loaded from the name and
    // listed; a picture that is not found is logged and the image listed all the same.
    virtual engImage* CreateImage(const std::u16string& name, const engRecti* part = nullptr);
    virtual engImage* CreateImage(const std::string& name, const engRecti* part = nullptr);
    // A new image pack loaded from the name; it is not listed and belongs to the caller.
    virtual engImagePack* CreateImagePack(const std::u16string& name);
    virtual engImagePack* CreateImagePack(const std::string& name);
    // Deletes every listed image whose tag equals tag.
    virtual void ReleaseByTag(int32_t tag);
    // Takes the image out of the list and releases it (it is not destroyed).
    virtual void ReleaseImage(engImage* image);
    // Takes the image out of the list, releases and destroys it, and nulls the pointer.
    virtual void DeleteImage(engImage*& image);
    virtual void PrecacheAll();
    virtual void UnloadAll();
    // Appends the image to the list and marks it as held here.
    virtual engImage* AddImage(engImage* image);
    // Removes the image's first list entry, keeping the order of the others; an image that is
    // not listed is left alone.
    virtual void RemoveImage(engImage* image);

    const std::vector<engImage*>& GetImages() const { return m_images; }

private:
    std::vector<engImage*> m_images;
};
