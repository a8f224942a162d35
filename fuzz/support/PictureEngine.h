// An in-memory engine for fuzz targets of loaders that make pictures: every picture name exists
// and makes an image of one size (64 × 32 unless a target sets another), so that the loaders get
// past their picture checks and draw.
#pragma once

#include "framework/engBaseObject.h"
#include "framework/engLog.h"
#include "fuzz/support/MemoryFileEngine.h"

#include <set>

class PictureEngine : public MemoryFileEngine
{
public:
    static constexpr int kWidth = 64, kHeight = 32;

    // The program's engine, made and given to the framework at the first call. The log swallows
    // every line while no application runs: the fuzzer's output stays clean.
    static PictureEngine& Installed()
    {
        static PictureEngine* s_engine = [] {
            auto* engine = new PictureEngine();
            engSetEngine(engine);
            engLog::Instance();
            return engine;
        }();
        return *s_engine;
    }

    bool IsFileExist(const char16_t*) override { return true; }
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

    int pictureWidth = kWidth;
    int pictureHeight = kHeight;

private:
    std::set<int> m_images;
    int m_nextImage = 0;
};
