// The sound of layout files (type name "sound"): it plays a sound or a music file through the
// engine when request 9 says true and stops it when it says false. It is never drawn.
#pragma once

#include "framework/layout/engLayoutObject.h"

#include <string>

class engLayoutSound : public engLayoutObject
{
public:
    engLayoutSound();
    // Stops what plays and gives the engine's handles back.
    ~engLayoutSound() override;

    // The file and how it plays: as music (streamed) or as a sound, and whether it loops. The
    // layout file does not carry them; the screen's owner sets them before the resources load.
    void SetFile(const std::string& name, bool music, bool loop);
    const std::string& GetFile() const { return m_fileName; }
    bool IsMusic() const { return m_isMusic != 0; }
    bool GetLoop() const { return m_loop != 0; }
    bool IsPlaying() const { return m_playing != 0; }
    int32_t GetChannel() const { return m_channel; }

    // Stops first when playing; plays only once the resources are loaded.
    void Play();
    void Stop();

protected:
    // A looping sound whose channel came to its end starts again (only while updatable).
    void OnUpdate(float dt) override;
    bool OnLoadResources() override;
    bool OnUnloadResources() override;
    // 9: a value that reads as a bool plays (true) or stops (false).
    void OnCustomRequest(const engRequest& request) override;

private:
    // Gives the sound or music handle back to the engine.
    void ReleaseHandles();

    std::string m_fileName;
    uint8_t m_isMusic = 0;
    uint8_t m_playing = 0;
    uint8_t m_loop = 0;
    // Not read from the file; playback uses full volume.
    float m_volume = 1.0f;
    int32_t m_sound = -1;
    int32_t m_channel = -1;
    int32_t m_music = -1;
};
