// An engine double for the framework's image and drawing tests: it makes images from a table of
// known pictures and from image data it holds in memory, answers their sizes, keeps the drawing
// colour, and writes every drawing call it receives as one line of text ("DrawImage 1 10 20 0").
// Its files are real files (see FakeFileEngine); existence can also be granted by name.
#pragma once

#include "Tarnex/portable/Portable.h"
#include "tests/framework/FakeFileEngine.h"

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

// Stands in for an engine without decoding or drawing anything. Registered pictures are the source
// for images and image data, and both kinds of handle come from one counter, so the engine never
// hands out the same number twice. Failed lookups answer -1, false or a null pointer, and public
// switches let a test provoke some failures at will. Drawing and state calls end in Record, which
// appends to one log in call order. A test fills the tables and switches first, runs the code
// under test, then reads the logs, counters and maps directly.
class FakeImageEngine : public FakeFileEngine
{
public:
    // One struct serves three maps. Images leave the pixels empty, and the reference count is
    // consulted for image data only.
    struct Picture
    {
        int width = 0, height = 0;
        std::vector<uint32_t> pixels;
        // Starts at one for whoever created the handle, so data that nobody else references goes
        // at its first release.
        int references = 1;
    };

    // A picture the engine can make an image of, named without its extension.
    void AddPicture(const std::u16string& name, int width, int height) { pictures[name] = {width, height, {}, 1}; }

    bool IsFileExist(const char16_t* path) override
    {
        // Logged before the answer is known, so queries for missing files are in the list too.
        existQueries.push_back(path);
        return existing.count(path) > 0 || FakeFileEngine::IsFileExist(path);
    }

    int CreateImage(const char16_t* path, int flags) override
    {
        std::u16string name(path);
        // Endings are matched in lower case: "ui/logo.png" becomes "ui/logo", while "ui/logo.PNG"
        // is looked up as it stands. The size check keeps a name that is nothing but an ending
        // from becoming empty.
        for (std::u16string_view ending : {u".png", u".jpg", u".tga"})
            if (name.size() > ending.size() && name.ends_with(ending))
                name.resize(name.size() - ending.size());
        // Recorded ahead of the failure check, so a test also sees the attempts that returned -1.
        created.push_back(name);
        auto it = pictures.find(name);
        if (failCreate || it == pictures.end())
            return -1;
        return NewImage(it->second.width, it->second.height, flags);
    }
    int CreateImage(int imageDataId, int flags) override
    {
        auto it = data.find(imageDataId);
        if (failCreate || it == data.end())
            return -1;
        // Recorded after the check, unlike the overload for paths: only successes appear, as "data
        // 3" for handle 3.
        created.push_back(u"data " + Utf8ToWideString(std::to_string(imageDataId)));
        // Only the size is taken over, so the image stays valid after its image data is released.
        return NewImage(it->second.width, it->second.height, flags);
    }
    bool ReleaseImage(int id) override
    {
        Record("ReleaseImage", {float(id)});
        // An image goes at its first release, whatever its reference count says; releasing it
        // again is still recorded but returns false.
        return images.erase(id) > 0;
    }
    bool GetImageSize(int id, int* width, int* height) override
    {
        // For an unknown handle the outputs are left untouched, so callers must look at the result
        // first.
        auto it = images.find(id);
        if (it == images.end())
            return false;
        *width = it->second.width;
        *height = it->second.height;
        return true;
    }
    bool UpdateImage(int imageId, int imageDataId) override
    {
        Record("UpdateImage", {float(imageId), float(imageDataId)});
        // Succeeds when both handles exist. The sizes are not compared and the stored image does
        // not change.
        return images.count(imageId) && data.count(imageDataId);
    }

    int CreateImageData(int width, int height) override
    {
        // Must come before the multiplication below, where a negative size cast to size_t would
        // turn into a huge count.
        if (width < 1 || height < 1)
            return -1;
        // The product is taken in size_t because, for example, 50000 by 50000 no longer fits an
        // int. Pixels start as zero.
        Picture p{width, height, std::vector<uint32_t>(size_t(width) * size_t(height), 0u), 1};
        data[m_nextHandle] = p;
        return m_nextHandle++;
    }
    int LoadImageData(const char16_t* path) override
    {
        // The path is looked up exactly as given, with no ending removed, so a picture to be
        // loaded this way must be registered under the full path the caller uses.
        auto it = pictures.find(path);
        if (it == pictures.end())
            return -1;
        const int id = CreateImageData(it->second.width, it->second.height);
        // AddPicture leaves the pixels empty, and then the zeros from CreateImageData stay. A test
        // that sets pixels itself must supply width times height of them, as the copy replaces the
        // whole vector.
        if (!it->second.pixels.empty())
            data[id].pixels = it->second.pixels;
        return id;
    }
    bool AddImageDataRef(int id) override
    {
        auto it = data.find(id);
        if (it == data.end())
            return false;
        ++it->second.references;
        return true;
    }
    bool ReleaseImageData(int id) override
    {
        auto it = data.find(id);
        if (it == data.end())
            return false;
        // With one added reference the count is 2: the first release leaves 1 and the handle still
        // works, the second erases the entry and ends the life of its pixel pointer.
        if (--it->second.references == 0)
            data.erase(it);
        return true;
    }
    uint32_t* GetImageDataPixels(int id) override
    {
        auto it = data.find(id);
        // Counted before the outcome is known, so a lock that yields null counts as well.
        ++pixelLocks;
        // The pointer leads into the stored vector, so writes through it change the image data
        // itself. Creating other handles does not move it, since map entries stay in place.
        return it == data.end() || pixelsUnavailable ? nullptr : it->second.pixels.data();
    }
    void UnlockImageDataPixels(int) override { ++pixelUnlocks; }
    bool GetImageDataSize(int id, int* width, int* height) override
    {
        auto it = data.find(id);
        if (it == data.end())
            return false;
        *width = it->second.width;
        *height = it->second.height;
        return true;
    }
    bool SaveImageData(int id, const char16_t* path) override
    {
        Record("SaveImageData", {float(id)});
        if (!data.count(id) || !saveWorks)
            return false;
        // No file is written; granting the name is what makes a later IsFileExist find the saved
        // picture.
        existing.insert(path);
        return true;
    }

    void SetColor(int r, int g, int b, int a) override
    {
        Record("SetColor", {float(r), float(g), float(b), float(a)});
        // The log keeps the values as passed, but the stored colour keeps their low eight bits:
        // 300 is recorded as 300 and read back as 44.
        color[0] = uint8_t(r), color[1] = uint8_t(g), color[2] = uint8_t(b), color[3] = uint8_t(a);
    }
    void GetColor(uint8_t* r, uint8_t* g, uint8_t* b, uint8_t* a) override
    {
        *r = color[0], *g = color[1], *b = color[2], *a = color[3];
    }
    void SetMaterial(int material) override { Record("SetMaterial", {float(material)}); }
    void SetClipRect(int x, int y, int w, int h) override
    {
        Record("SetClipRect", {float(x), float(y), float(w), float(h)});
    }
    void GetVideoMode(int* width, int* height, int* windowed) override
    {
        if (width)
            *width = 640;
        if (height)
            *height = 480;
        if (windowed)
            *windowed = videoWindowed;
    }

    void DrawLine(float x1, float y1, float x2, float y2) override { Record("DrawLine", {x1, y1, x2, y2}); }
    void DrawImage(int image, float x, float y, int flip) override
    {
        // The handle is not looked up, so drawing with a released or unknown image is recorded
        // like any other call.
        Record("DrawImage", {float(image), x, y, float(flip)});
    }
    void DrawImageRect(int image, float x, float y, int sx, int sy, int sw, int sh, int flip) override
    {
        Record("DrawImageRect", {float(image), x, y, float(sx), float(sy), float(sw), float(sh), float(flip)});
    }
    void DrawImageEx(int image, float x, float y, float angle, float scaleX, float scaleY, float originX, float originY,
                     int flip) override
    {
        Record("DrawImageEx", {float(image), x, y, angle, scaleX, scaleY, originX, originY, float(flip)});
    }
    void DrawImageRotated(int image, float x, float y, float angle, float scaleX, float scaleY, int flip) override
    {
        Record("DrawImageRotated", {float(image), x, y, angle, scaleX, scaleY, float(flip)});
    }
    void DrawImageRectEx(int image, float x, float y, float angle, float scaleX, float scaleY, float originX,
                         float originY, int sx, int sy, int sw, int sh, int flip) override
    {
        Record("DrawImageRectEx", {float(image), x, y, angle, scaleX, scaleY, originX, originY, float(sx), float(sy),
                                   float(sw), float(sh), float(flip)});
    }
    void DrawImageRectRotated(int image, float x, float y, float angle, float scaleX, float scaleY, int sx, int sy,
                              int sw, int sh, int flip) override
    {
        Record("DrawImageRectRotated",
               {float(image), x, y, angle, scaleX, scaleY, float(sx), float(sy), float(sw), float(sh), float(flip)});
    }
    void DrawQuad(const float* xs, const float* ys) override
    {
        // Coordinates are interleaved corner by corner, x then y; both arrays must hold four
        // values.
        Record("DrawQuad", {xs[0], ys[0], xs[1], ys[1], xs[2], ys[2], xs[3], ys[3]});
    }
    void DrawQuadTextured(const float* xs, const float* ys, int image, const float* us, const float* vs) override
    {
        // The image comes first, then x, y, u, v for each of the four corners: 17 numbers in all.
        Record("DrawQuadTextured", {float(image), xs[0], ys[0], us[0], vs[0], xs[1], ys[1], us[1], vs[1], xs[2], ys[2],
                                    us[2], vs[2], xs[3], ys[3], us[3], vs[3]});
    }
    void DrawTriangle(const float* xs, const float* ys) override
    {
        Record("DrawTriangle", {xs[0], ys[0], xs[1], ys[1], xs[2], ys[2]});
    }
    void DrawTriangleTextured(const float* xs, const float* ys, int image, const float* us, const float* vs) override
    {
        Record("DrawTriangleTextured",
               {float(image), xs[0], ys[0], us[0], vs[0], xs[1], ys[1], us[1], vs[1], xs[2], ys[2], us[2], vs[2]});
    }

    // Numbers are written with up to six significant digits.
    void Record(const char* name, std::initializer_list<float> args)
    {
        std::string line = name;
        char text[32];
        for (float a : args)
        {
            // %g drops trailing zeros, so 10.0 is written as "10" and 0.5 as "0.5", while 1234567
            // becomes "1.23457e+06". Expected lines in tests must use the same form.
            std::snprintf(text, sizeof text, " %g", double(a));
            line += text;
        }
        calls.push_back(line);
    }
    // The recorded calls whose line starts with the prefix.
    std::vector<std::string> Calls(const std::string& prefix) const
    {
        std::vector<std::string> out;
        // Searching backwards from position 0 can match only at the start. The prefix "DrawImage"
        // also catches "DrawImageRect"; add a trailing space to get the plain calls alone.
        for (const std::string& c : calls)
            if (c.rfind(prefix, 0) == 0)
                out.push_back(c);
        return out;
    }

    std::map<std::u16string, Picture> pictures;
    std::map<int, Picture> images;
    std::map<int, Picture> data;
    std::set<std::u16string> existing;
    std::vector<std::u16string> existQueries;
    std::vector<std::u16string> created;
    std::vector<std::string> calls;
    uint8_t color[4] = {255, 255, 255, 255};
    // Affects both CreateImage overloads; CreateImageData and LoadImageData do not look at it.
    bool failCreate = false;
    bool pixelsUnavailable = false;
    bool saveWorks = true;
    int videoWindowed = 1;
    // The two are equal when each lock, failed ones included, was followed by an unlock.
    int pixelLocks = 0, pixelUnlocks = 0;

private:
    int NewImage(int width, int height, int flags)
    {
        (void)flags;
        images[m_nextHandle] = {width, height, {}, 1};
        return m_nextHandle++;
    }

    // Starts at 1 and only grows, so 0 is never handed out and a released handle is not used
    // again.
    int m_nextHandle = 1;
};
