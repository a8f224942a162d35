// The sound catalogue of the running game and its playing sounds: the entries read from
// "data/sounds%s.xml" of the game and the enabled mods, the live instances with their delays,
// loops, sequences, instance limits and fades, volume and pan by the position in the view, the
// player's three volume settings, the start-up quiet time and the positioned sounds of a
// networked game that the network layer sends to the peers.
#pragma once

#include "Source/Game/render/Sound.h"
#include "Source/Game/render/SoundInstance.h"
#include "core/BaseString.h"
#include "core/HashString.h"
#include "core/Singleton.h"
#include "core/Vec2.h"

#include <cstdint>
#include <vector>

class engXmlNode;

class Sounds : public IInstance<Sounds>
{
public:
    // A positioned sound started in a networked game, for the peers.
    struct NetworkSound
    {
        int32_t nameHash = 0;
        float x = 0.0f;
        float y = 0.0f;
    };
    static constexpr float kDefaultQuietTime = 2.0f;
    // The fade-out of the live instances of a "replace" entry when a new one starts.
    static constexpr float kReplaceFade = 0.5f;
    // The share of the player's settings that reaches the output.
    static constexpr float kVolumeScale = 0.4f;

    // Reads the catalogue; only "ambient" entries start during the quiet time.
    explicit Sounds(float quietTime = kDefaultQuietTime);
    ~Sounds() override;

    // ---- Catalogue ----
    // Reads the game's and the enabled mods' sound files again. Instances that play keep their
    // entries until they end.
    void LoadCatalogue();
    // Replaces the catalogue by the "sound" elements below root that are not disabled.
    void LoadCatalogueFrom(const engXmlNode& root);
    // The first entry of the name (letter case ignored), or null.
    Sound* Find(const String& name) const;
    Sound* FindByHash(int32_t hash) const;
    const std::vector<Ref<Sound>>& GetCatalogue() const { return m_catalogue; }

    // ---- Playing ----
    // Plays the entry of the name at the position (null when refused); a reach of (0, 0) leaves
    // the audible box to the entry's "distance".
    Ref<SoundInstance> Play(const String& name, const vec2f& position, const vec2f& reach);
    Ref<SoundInstance> PlaySound(Sound* sound, const vec2f& position, const vec2f& reach);
    // A stopped instance in the live list that stays there until removed; null for no entry.
    Ref<SoundInstance> NewInstance(Sound* sound);
    // NewInstance of the entry of the name, with its sample files loaded at once (a sample entry's:
    // a stream opens its file as it starts).
    Ref<SoundInstance> CreateInstance(const String& name);
    // Reads the sample files of every sample entry of the catalogue into the sound manager (streams
    // open their file as they start), so that the first play of each in a frame of play reads none.
    void LoadSamples();
    // Fades a live instance out over fade seconds (stops it when it does not play).
    void FadeOutInstance(SoundInstance* instance, float fade);
    void FadeOutByName(const HashString& name, float fade);
    // Stops a live instance's players; it stays in the list.
    void StopInstance(SoundInstance* instance);
    void RemoveInstance(SoundInstance* instance);
    // Clears the hold flag, stops every live instance and empties the list.
    void Clear();
    void StopAll() { Clear(); }
    // Once a frame, in every game state.
    void Update(float dt);

    float ComputeVolume(SoundInstance* instance);
    float ComputePan(const SoundInstance* instance) const;
    bool IsLive(const SoundInstance* instance) const;
    const std::vector<Ref<SoundInstance>>& GetLive() const { return m_instances; }

    // ---- Settings and state ----
    // While held no new sound starts.
    void SetHold(bool hold) { m_hold = hold; }
    bool IsHeld() const { return m_hold; }
    void SetMuted(bool muted) { SetHold(muted); }
    bool IsMuted() const { return m_hold; }
    void SetQuietTime(float seconds) { m_quietTime = seconds; }
    float GetQuietTime() const { return m_quietTime; }
    float soundVolume = 1.0f;
    float ambientVolume = 1.0f;
    float musicVolume = 1.0f;
    // The running game's screen state (0 is ordinary play) and pause, handed over each frame.
    void SetGameState(int32_t screenState, bool paused)
    {
        m_screenState = screenState;
        m_paused = paused;
    }
    std::vector<NetworkSound>& GetPendingNetworkSounds() { return m_pendingNetwork; }

private:
    // The entry's sample files into the sound manager (none for an ambient entry's stream).
    static void LoadSampleFiles(const Sound& sound);
    void UpdateInstance(SoundInstance& instance, float dt);
    void ApplyVolumeAndPan(SoundInstance& instance);

    std::vector<Ref<Sound>> m_catalogue;
    std::vector<Ref<SoundInstance>> m_instances;
    float m_quietTime = kDefaultQuietTime;
    bool m_hold = false;
    std::vector<NetworkSound> m_pendingNetwork;
    int32_t m_screenState = 0;
    bool m_paused = false;
};
