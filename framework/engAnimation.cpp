// Frame animations and their loader.
#include "framework/engAnimation.h"

#include "core/XmlParam.h"
#include "framework/engImage.h"
#include "framework/engImageManager.h"
#include "framework/engImagePack.h"
#include "framework/engImagePart.h"
#include "framework/engLog.h"
#include "framework/engTextConv.h"
#include "framework/engTextFile.h"

#include <algorithm>
#include <cstdint>
#include <memory>

engAnimation::~engAnimation() { engAnimation::Release(); }

void engAnimation::Release()
{
    if (!IsLoaded())
        return;
    m_loaded = 0;
    m_image = nullptr;
    Unload();
    for (Frame& frame : m_frames)
        delete frame.image;
    m_frames.clear();
    m_order.clear();
    m_playing = 0;
}

bool engAnimation::Precache()
{
    if (IsLoaded() && !IsPrecached())
    {
        m_precached = 1;
        for (Frame& frame : m_frames)
            frame.image->Precache();
    }
    return IsPrecached();
}

void engAnimation::Unload()
{
    if (!IsPrecached())
        return;
    for (Frame& frame : m_frames)
        frame.image->Unload();
    m_precached = 0;
}

// The image is handed over as to any sprite: one that cannot become a frame is destroyed.
void engAnimation::AttachImage(engImage* image)
{
    if (!AddFrame(image, 1.0f))
        delete image;
}

bool engAnimation::AddFrame(engImage* image, float duration)
{
    if (!image || !image->IsLoaded())
        return false;
    Stop(false);
    if (IsPrecached())
        image->Precache();
    m_frames.push_back({image, duration});
    if (!m_image)
        m_image = image;
    RebuildOrder();
    m_loaded = 1;
    return true;
}

bool engAnimation::AddFrame(const std::u16string& path, float duration)
{
    if (path.empty())
        return false;
    auto* image = new engImage();
    image->LoadFromPath(path);
    if (AddFrame(image, duration))
        return true;
    delete image;
    return false;
}

bool engAnimation::AddFrame(const std::string& path, float duration)
{
    return AddFrame(engTextConv::Instance()->ToWide(path), duration);
}

void engAnimation::SetMode(int32_t mode, int32_t endBehaviour, const std::vector<int32_t>& order)
{
    m_mode = mode;
    m_endBehaviour = endBehaviour;
    if (mode == kForward || mode == kPingPong)
        RebuildOrder();
    else if (mode == kCustom)
        m_order = order;
    Stop(false);
}

// Forward: 0 .. n-1. Ping-pong: 0 .. n-2, then n-1 down to 0, so that its last entry repeats the
// first. A custom order is dropped, since it may name frames that changed.
void engAnimation::RebuildOrder()
{
    m_order.clear();
    const int32_t n = GetFrameCount();
    if (m_mode == kForward)
        for (int32_t i = 0; i < n; ++i)
            m_order.push_back(i);
    else if (m_mode == kPingPong)
    {
        for (int32_t i = 0; i < n - 1; ++i)
            m_order.push_back(i);
        for (int32_t i = n - 1; i >= 0; --i)
            m_order.push_back(i);
    }
}

engImage* engAnimation::GetFrame(int32_t index) const
{
    return index >= 0 && index < GetFrameCount() ? m_frames[static_cast<size_t>(index)].image : nullptr;
}

float engAnimation::GetFrameDuration(int32_t index) const
{
    return index >= 0 && index < GetFrameCount() ? m_frames[static_cast<size_t>(index)].duration : 0.0f;
}

void engAnimation::ShowEntry()
{
    m_frameIndex = m_order[static_cast<size_t>(m_position)];
    m_image = GetFrame(m_frameIndex);
}

void engAnimation::Play(int32_t reserved, float startTime)
{
    (void)reserved;
    Stop(false);
    if (m_order.empty())
        return;
    m_playing = 1;
    SetPaused(false);
    m_totalTime = 0;
    m_position = 0;
    ShowEntry();
    m_timeLeft = GetFrameDuration(m_frameIndex);
    if (startTime > 0)
        Update(startTime);
}

void engAnimation::Stop(bool finish)
{
    if (!m_playing)
        return;
    if (finish)
    {
        m_loops = 1;
        return;
    }
    m_playing = 0;
    m_image = GetFrame(0);
}

// Each pass takes the next entry; reaching the last entry wraps an endless run to the first, so
// in forward order the last frame shows only at the end of a finite run. The passes of one call
// are bounded, so zero or negative durations (or a huge dt) cannot hold the frame loop.
void engAnimation::Update(float dt)
{
    if (!m_playing || m_paused)
        return;
    m_totalTime += dt;
    m_timeLeft -= dt;
    if (m_timeLeft > 0)
        return;
    const int32_t length = static_cast<int32_t>(m_order.size());
    const int64_t maxPasses = int64_t(kRoundsPerUpdate) * std::max(length - 1, 1) + 1;
    for (int64_t pass = 0; pass < maxPasses; ++pass)
    {
        ++m_position;
        if (m_position >= length - 1)
        {
            // An endless run, or a counted one with rounds left, starts its next round.
            if (m_loops <= 0 || --m_loops > 0)
                m_position = 0;
            else
            {
                m_playing = 0;
                // Any end other than the first frame keeps the entry reached: the last.
                m_position = m_endBehaviour == kEndFirst ? 0 : length - 1;
            }
        }
        ShowEntry();
        m_timeLeft += GetFrameDuration(m_frameIndex);
        if (!m_playing || m_timeLeft > 0)
            return;
    }
    // Time the bounded passes could not use up is dropped.
    m_timeLeft = 0;
}

engSprite* engAnimation::Load(const std::u16string& path, engImageManager* manager)
{
    auto picture = [&](const engRecti* rect) {
        if (manager)
            return manager->CreateImage(path, rect);
        engImage* image = rect ? new engImagePart(*rect) : new engImage();
        image->LoadFromPath(path);
        return image;
    };
    auto refuse = [&](const std::u16string& why) {
        engLog::Instance()->Write(engLogMessage(engLogWarning, u"Animation '" + path + u"' refused: " + why));
    };
    // The probe gives the picture's size and keeps the engine's picture alive while the frames
    // are made. Deleting an image also takes it out of its manager.
    const std::unique_ptr<engImage> probe(picture(nullptr));
    if (!probe->Precache())
        return nullptr;
    const vec2i size = probe->GetSize();

    engTextFile file(path + u".txt", engFile::kRead);
    if (!file.IsOpen())
    {
        engImage* image = picture(nullptr);
        if (!image->Precache())
        {
            delete image;
            return nullptr;
        }
        auto* sprite = new engSprite();
        sprite->AttachImage(image);
        return sprite;
    }

    engImagePack::StripLine line;
    if (!engImagePack::ReadStripLine(file, line))
        return nullptr;
    const int32_t w = line.width, h = line.height, n = line.count;
    const float frameTime = line.parts.size() >= 4 ? XmlParam::TextToFloat(line.parts[3].c_str()) : kDefaultFrameTime;
    if (n > 0 && (w <= 0 || h <= 0))
    {
        refuse(u"frames without a size");
        return nullptr;
    }
    if (n > engImagePack::kMaxFrames)
    {
        refuse(u"more frames than a picture may hold");
        return nullptr;
    }
    auto* animation = new engAnimation();
    // Frames run left to right and start a new row where the next one would not fit. A
    // description may declare more frames than the picture holds: those frames lie outside it,
    // and a frame outside the picture draws nothing.
    int64_t x = 0, y = 0;
    for (int32_t i = 0; i < n; ++i)
    {
        const engRecti rect(static_cast<int32_t>(std::min<int64_t>(x, INT32_MAX)),
                            static_cast<int32_t>(std::min<int64_t>(y, INT32_MAX)), w, h);
        engImage* image = picture(&rect);
        if (!image->Precache())
        {
            delete image;
            delete animation;
            return nullptr;
        }
        animation->AddFrame(image, frameTime);
        if (size.x < x + 2 * int64_t(w))
            x = 0, y += h;
        else
            x += w;
    }
    return animation;
}
