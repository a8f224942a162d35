// A memory file engine that, like the engine, makes images and image data only of pictures that
// exist among its files (as named, or with ".png" or ".jpg"), each with a handle of its own, and
// answers -1 for every other name.
#pragma once

#include "fuzz/support/MemoryFileEngine.h"

#include <string>

class PictureFileEngine : public MemoryFileEngine
{
public:
    int CreateImage(const char16_t* path, int flags) override
    {
        (void)flags;
        return HasPicture(path) ? m_nextImage++ : -1;
    }
    int LoadImageData(const char16_t* path) override { return HasPicture(path) ? m_nextImage++ : -1; }
    using MemoryFileEngine::CreateImage;

private:
    bool HasPicture(const char16_t* path) const
    {
        const std::u16string name = path ? path : u"";
        return files.count(name) || files.count(name + u".png") || files.count(name + u".jpg");
    }

    int m_nextImage = 1;
};
