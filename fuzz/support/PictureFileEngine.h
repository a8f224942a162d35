// A fuzz targets' engine whose files are byte strings in memory (see MemoryFileEngine) and which
// also makes images: every image has the size the target sets, so that pictures load, measure and
// draw without any decoding.
#pragma once

#include "fuzz/support/MemoryFileEngine.h"

#include <set>

class PictureFileEngine : public MemoryFileEngine
{
public:
    int CreateImage(const char16_t*, int) override
    {
        m_images.insert(++m_nextImage);
        return m_nextImage;
    }
    bool ReleaseImage(int id) override { return m_images.erase(id) > 0; }
    bool GetImageSize(int id, int* width, int* height) override
    {
        if (!m_images.count(id))
            return false;
        *width = pictureWidth;
        *height = pictureHeight;
        return true;
    }

    int pictureWidth = 64;
    int pictureHeight = 32;

private:
    std::set<int> m_images;
    int m_nextImage = 0;
};
