// The sound catalogue of the running game and its playing sounds.
// Stand-in: "data/sounds.xml" is not read and nothing is heard yet. Play makes a playing
// instance record for any name (while the mute mark is clear), a fade-out ends it, and the update
// drops ended instances from the live list; the catalogue, positions in the world, volumes and
// the engine's channels come with the sounds.
#pragma once

#include "Source/Game/render/SoundInstance.h"
#include "core/BaseString.h"
#include "core/Singleton.h"
#include "core/Vec2.h"

#include <vector>

class Sounds : public IInstance<Sounds>
{
public:
    // A new playing instance of the sound at the world position; null while muted or for an
    // empty name.
    Ref<SoundInstance> Play(const String& name, const vec2f& position, const vec2f& second);
    // Fades the instance out over the seconds when it is in the live list; nothing otherwise.
    void FadeOutInstance(SoundInstance* instance, float seconds);
    // Stops every playing instance and clears the mute mark.
    void StopAll();
    // Drops the instances that no longer play.
    void Update(float dt);

    void SetMuted(bool muted) { m_muted = muted; }
    bool IsMuted() const { return m_muted; }
    const std::vector<Ref<SoundInstance>>& GetLive() const { return m_live; }

private:
    std::vector<Ref<SoundInstance>> m_live;
    bool m_muted = false;
};
