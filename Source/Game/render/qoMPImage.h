// An image with prepared smaller versions of itself ("NAME_mip1", "NAME_mip2" ...), whose handle
// is the version that fits the current zoom: the world drawn from far away shows the smaller
// pictures, which look cleaner and cost less.
#pragma once

#include "core/BaseString.h"
#include "core/ReferenceCount.h"
#include "framework/engImage.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class qoMPImage : public ReferenceCount, public engImage
{
public:
    // A new image of the named picture; null for an empty name. The picture is found now and
    // loaded on first use; a name that is not a relative path inside the data folders is refused
    // then (and logged), leaving an image that draws nothing.
    static qoMPImage* Create(const String& name);
    // Unloads and deletes the smaller versions, then the image goes.
    ~qoMPImage() override;
    qoMPImage(const qoMPImage&) = delete;
    qoMPImage& operator=(const qoMPImage&) = delete;

    // Loads the full image, then its levels: level n is the picture "NAME_mipN" (as named, or
    // with ".png" or ".jpg"), for n = 1, 2, ... up to the first that is missing. True when the
    // image was loaded already; false when the full image does not load.
    bool Precache() override;
    // Unloads the full image and deletes every level.
    void Unload() override;
    // The full image at close zoom; else level 1 while details are visible; else level 2 at far
    // zoom; else the full image.
    int32_t GetHandle() override;

    // The name as given.
    const String& GetName() const { return m_name; }
    size_t GetLevelCount() const { return m_levels.size(); }

private:
    qoMPImage() = default;
    // The image of a level's picture, as the application makes images from names; null when the
    // picture cannot be had.
    static engImage* CreateLevelImage(const std::u16string& name);

    String m_name;
    // Level 1 first.
    std::vector<std::unique_ptr<engImage>> m_levels;
};
