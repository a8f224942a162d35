// A sprite that steps through frame pictures with per-frame durations in forward, ping-pong or
// custom order, and the loader that makes an animation from a picture strip and its one-line
// description "width height count [seconds]" (or a plain sprite when there is no description).
#pragma once

#include "framework/engSprite.h"

#include <cstdint>
#include <string>
#include <vector>

class engImageManager;

class engAnimation : public engSprite
{
public:
    enum Mode : int32_t
    {
        kForward = 0,
        kPingPong = 1,
        kCustom = 2,
    };
    // What a finished run shows; any other value keeps the entry reached.
    enum End : int32_t
    {
        kEndFirst = 0,
        kEndLast = 1,
    };

    // Seconds per frame of a description without a time.
    static constexpr float kDefaultFrameTime = 0.033333335f;
    // Entries of the order one Update may pass: 64 rounds of an endless run plus one entry, so
    // that with zero durations everywhere an Update moves on exactly one entry.
    static constexpr int32_t kRoundsPerUpdate = 64;

    engAnimation() = default;
    ~engAnimation() override;

    // Unloads, releases and deletes every frame picture.
    void Release() override;
    bool Precache() override;
    void Unload() override;
    // Adds the image as a frame of one second; an image that is not loaded is destroyed.
    void AttachImage(engImage* image) override;
    // Moves the run on by dt seconds while playing and not paused.
    void Update(float dt) override;

    // Starts from the first entry of the order; a start time above 0 is played at once. The first
    // argument has no effect.
    virtual void Play(int32_t reserved, float startTime);
    // With finish the run ends when it reaches the end of the order; without, it ends now and the
    // first frame shows.
    virtual void Stop(bool finish);
    virtual void SetPaused(bool on) { m_paused = on ? 1 : 0; }
    // Modes 0 and 1 rebuild the order, mode 2 takes the given order; the run stops.
    virtual void SetMode(int32_t mode, int32_t endBehaviour, const std::vector<int32_t>& order);
    // Takes ownership of a loaded image as the next frame (the run stops and the order is
    // rebuilt); false, taking nothing, for none or an image that is not loaded.
    virtual bool AddFrame(engImage* image, float duration);
    // A new picture loaded from the path; false when the path is empty or nothing is found.
    virtual bool AddFrame(const std::u16string& path, float duration);
    virtual bool AddFrame(const std::string& path, float duration);

    // An animation from the picture P and its description P + ".txt", or a plain sprite of P when
    // there is no description; none when the picture or a frame cannot be made, or the
    // description is bad. Pictures come from the manager when one is given. Owned by the caller.
    static engSprite* Load(const std::u16string& path, engImageManager* manager);

    int32_t GetMode() const { return m_mode; }
    const std::vector<int32_t>& GetOrder() const { return m_order; }
    int32_t GetFrameCount() const { return static_cast<int32_t>(m_frames.size()); }
    engImage* GetFrame(int32_t index) const;
    float GetFrameDuration(int32_t index) const;
    int32_t GetOrderPosition() const { return m_position; }
    int32_t GetFrameIndex() const { return m_frameIndex; }
    float GetTimeLeft() const { return m_timeLeft; }
    float GetTotalTime() const { return m_totalTime; }
    int32_t GetLoops() const { return m_loops; }
    bool IsPlaying() const { return m_playing != 0; }
    bool IsPaused() const { return m_paused != 0; }

private:
    struct Frame
    {
        engImage* image = nullptr;
        float duration = 0;
    };

    void RebuildOrder();
    // Shows the frame at the order position; an index outside the frames shows no picture.
    void ShowEntry();

    int32_t m_mode = kForward;
    int32_t m_endBehaviour = kEndFirst;
    std::vector<int32_t> m_order;
    std::vector<Frame> m_frames;
    int32_t m_position = 0;
    int32_t m_frameIndex = 0;
    float m_timeLeft = 0;
    float m_totalTime = 0;
    // -1 repeats for ever; 1 ends the run at the end of the order.
    int32_t m_loops = -1;
    int32_t m_playing = 0;
    int32_t m_paused = 0;
};
