// An engine double with a sound and music side that records what the framework asks of it:
// samples by name, channels that play until the test finishes them, and music streams.
#pragma once

#include "tests/framework/FakeAppEngine.h"

#include <map>
#include <set>
#include <string>
#include <vector>

// Models sound as bookkeeping: nothing is decoded and no time passes. A sound goes from LoadSound
// to a sample handle, from there to a channel, and plays until it is stopped, released or ended
// through Finish; music goes straight from LoadMusic to a stream. Released samples leave their
// map, while released channels and streams stay with a flag set, so a test can still inspect them.
class FakeAudioEngine : public FakeAppEngine
{
public:
    struct Channel
    {
        int sample = -1;
        bool playing = false;
        bool released = false;
        float volume = 0.0f;
        float pan = 0.0f;
    };
    struct Stream
    {
        std::u16string name;
        bool playing = false;
        bool paused = false;
        bool released = false;
        bool loop = false;
        float start = 0.0f;
        float volume = 1.0f;
        // The target and time of the last slide.
        float slideTo = -1.0f, slideSeconds = 0.0f;
    };

    // Audio is on unless a test switches it off.
    bool GetState(EngineBoolState id) override { return id == ENG_NO_AUDIO ? noAudio : FakeAppEngine::GetState(id); }
    using FakeAppEngine::GetState;

    int LoadSound(const char16_t* fileName) override
    {
        // With audio off the request is not even recorded, whereas a name listed in missing is
        // recorded in soundLoads before it fails.
        if (noAudio)
            return -1;
        std::u16string name(fileName);
        soundLoads.push_back(name);
        if (missing.count(name))
            return -1;
        int handle = m_nextHandle++;
        samples[handle] = name;
        return handle;
    }
    bool ReleaseSound(int sample) override
    {
        // Recorded before the lookup, so a second release of the same sample shows up here as
        // well, though it returns false.
        releasedSamples.push_back(sample);
        return samples.erase(sample) > 0;
    }
    int CreateSoundChannel(int sample) override
    {
        // Needs a sample that is still loaded; the -1 of a failed LoadSound is refused too, since
        // handles start at 1. Channels already made from a sample are not touched when it is
        // released.
        if (!samples.count(sample))
            return -1;
        int handle = m_nextHandle++;
        channels[handle].sample = sample;
        return handle;
    }
    bool ReleaseSoundChannel(int channel) override
    {
        auto it = channels.find(channel);
        // A channel can be released once; the entry stays in the map, so a repeat is recognised by
        // its flag and returns false.
        if (it == channels.end() || it->second.released)
            return false;
        it->second.released = true;
        it->second.playing = false;
        return true;
    }
    void PlaySoundChannel(int channel, float volume, bool loop) override
    {
        // Counts requests, not successes: refused ones are listed too. A looping request is among
        // those refused and leaves the channel's state as it was.
        plays.push_back(channel);
        auto it = channels.find(channel);
        // A channel that is not live is refused, as the engine does.
        if (it == channels.end() || it->second.released || loop)
            return;
        it->second.playing = true;
        // Replaces any volume set earlier on the channel, while the pan is kept.
        it->second.volume = volume;
    }
    void StopSoundChannel(int channel) override
    {
        // The check matters because indexing the map with an unknown handle would add an entry,
        // which LiveChannels would then count.
        if (channels.count(channel))
            channels[channel].playing = false;
    }
    bool IsSoundChannelPlaying(int channel) override
    {
        auto it = channels.find(channel);
        return it != channels.end() && it->second.playing;
    }
    void SetSoundChannelVolume(int channel, float volume) override
    {
        if (channels.count(channel))
            channels[channel].volume = volume;
    }
    void SetSoundChannelPan(int channel, float pan) override
    {
        if (channels.count(channel))
            channels[channel].pan = pan;
    }
    void SetSoundVolume(float volume) override { masterVolume = volume; }

    int LoadMusic(const char16_t* fileName) override
    {
        if (noAudio || missing.count(fileName))
            return -1;
        int handle = m_nextHandle++;
        streams[handle].name = fileName;
        return handle;
    }
    bool ReleaseMusic(int music) override
    {
        // The stream stays in the map, so unlike a channel it answers true to a repeated release.
        if (!streams.count(music))
            return false;
        streams[music].released = true;
        return true;
    }
    void PlayMusic(int music, float startSeconds, bool loop) override
    {
        // Indexing adds a nameless stream for an unknown handle, so the handle should come from
        // LoadMusic. The same goes for the other music setters.
        Stream& s = streams[music];
        s.playing = true;
        s.paused = false;
        s.loop = loop;
        s.start = startSeconds;
    }
    void StopMusic(int music) override { streams[music].playing = false; }
    // Pausing leaves playing set, so IsMusicPlaying still answers true for a paused stream;
    // PlayMusic clears the pause.
    void PauseMusic(int music) override { streams[music].paused = true; }
    void ResumeMusic(int music) override { streams[music].paused = false; }
    bool IsMusicPlaying(int music) override { return streams.count(music) && streams[music].playing; }
    void SetMusicTrackVolume(int music, float volume) override { streams[music].volume = volume; }
    // Stores the request only; volume does not move towards the target. A slideTo of -1 means no
    // slide was asked for, as 0 is a real target for a fade-out.
    void SlideMusicVolume(int music, float target, float seconds) override
    {
        streams[music].slideTo = target;
        streams[music].slideSeconds = seconds;
    }
    // A known stream is always halfway, at 1.5 of 3 seconds, whatever its start or state.
    float GetMusicPosition(int music) override { return streams.count(music) ? 1.5f : 0.0f; }
    float GetMusicLength(int music) override { return streams.count(music) ? 3.0f : 0.0f; }

    // The sound on a channel comes to its end.
    void Finish(int channel) { channels[channel].playing = false; }
    // Counts channels not yet released, playing or not: of three channels, one finished and one
    // released, two are live.
    int LiveChannels() const
    {
        int n = 0;
        for (const auto& [handle, c] : channels)
            n += c.released ? 0 : 1;
        return n;
    }

    bool noAudio = false;
    std::set<std::u16string> missing; // names the engine cannot load
    std::vector<std::u16string> soundLoads;
    std::vector<int> releasedSamples;
    std::vector<int> plays;
    std::map<int, std::u16string> samples;
    std::map<int, Channel> channels;
    std::map<int, Stream> streams;
    float masterVolume = 1.0f;

private:
    // Handles of every kind come from one counter, so a mixed-up handle never finds anything.
    int m_nextHandle = 1;
};
