// Plays one sound from the catalogue for as long as its object lives: started with the object,
// moved along with it, faded out when the object goes.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"
#include "core/ReferenceCount.h"

class SoundInstance;

class SoundSourceBehaviour : public GameBehaviour
{
public:
    static constexpr float kFadeOutSeconds = 1.0f;

    SoundSourceBehaviour();
    // A sound named by code; the "sound" parameter is then ignored.
    explicit SoundSourceBehaviour(const String& soundName);
    ~SoundSourceBehaviour() override;

    // The "sound" parameter when no name was given.
    void Awake() override;
    // Plays the sound at the object's world position; the instance played (null when the
    // catalogue refuses) replaces the one held.
    void Start() override;
    // The sound follows the object.
    void LateUpdate(float dt) override;
    // The catalogue fades the sound out over one second.
    void OnDestroy() override;

    const String& GetSoundName() const { return m_soundName; }
    SoundInstance* GetInstance() const { return m_instance.Get(); }

private:
    String m_soundName;
    Ref<SoundInstance> m_instance;
};
