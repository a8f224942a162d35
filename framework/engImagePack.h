// A picture cut into frames by a small description: N.xml names the picture and lists frame
// rectangles, or the first line of N.txt gives "width height count" of frames side by side in
// the picture N. One image part per frame is created through the image manager.
#pragma once

#include "core/BaseString.h"
#include "framework/engFileResource.h"
#include "framework/engRect.h"

#include <cstdint>
#include <string>
#include <vector>

class engImage;
class engImageManager;
class engTextFile;

class engImagePack : public engFileResource
{
public:
    // Frames one description may cut from a picture; a description that asks for more is
    // refused.
    static constexpr int32_t kMaxFrames = 4096;
    static constexpr float kDefaultFrameTime = 0.16666667f;

    // The manager creates and releases the frame images; it is not owned, and the pack is to be
    // destroyed before the manager releases everything.
    explicit engImagePack(engImageManager* manager) : m_manager(manager) {}
    ~engImagePack() override;
    engImagePack(const engImagePack&) = delete;
    engImagePack& operator=(const engImagePack&) = delete;

    // Reads the description; loaded when it names a picture and at least one frame.
    void Init() override;
    // Gives every frame image back to the manager.
    void Release() override;
    bool Precache() override;
    void Unload() override;

    virtual int32_t GetFrameCount() const { return static_cast<int32_t>(m_frames.size()); }
    // The frame's image once the pack is precached; null otherwise or outside the frames.
    virtual engImage* GetFrame(int32_t index);
    virtual float GetFrameTime() const { return m_frameTime; }

    // The first line of a strip description: "width height count" and whatever follows, parted
    // at blanks.
    struct StripLine
    {
        int32_t width = 0, height = 0, count = 0;
        std::vector<String> parts;
    };
    // Reads the line (at most limit bytes of it) from an open file; false when it holds fewer
    // than three parts.
    static constexpr int kStripLineLimit = 256;
    static bool ReadStripLine(engTextFile& file, StripLine& line, int limit = kStripLineLimit);

    const std::u16string& GetPictureName() const { return m_pictureName; }
    const engRecti& GetFrameRect(int32_t index) const { return m_frames[static_cast<size_t>(index)].rect; }

private:
    struct Frame
    {
        engRecti rect;
        engImage* image = nullptr;
    };

    bool ReadXml();
    bool ReadText();
    void AddFrame(const engRecti& rect);
    void Refuse(const std::u16string& why);

    engImageManager* m_manager;
    std::u16string m_pictureName;
    std::vector<Frame> m_frames;
    float m_frameTime = kDefaultFrameTime;
};
