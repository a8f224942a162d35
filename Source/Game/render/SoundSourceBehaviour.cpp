// The sound that follows an object.
#include "Source/Game/render/SoundSourceBehaviour.h"

#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/Transform.h"
#include "Source/Game/render/SoundInstance.h"
#include "Source/Game/render/Sounds.h"

// Ties one catalogue sound to the life of an object. Awake must settle the name before Start plays
// it. LateUpdate and OnDestroy then work on the instance that Start kept, and do nothing when the
// play was refused.
REGISTER_GAME_BEHAVIOUR(SoundSourceBehaviour)

SoundSourceBehaviour::SoundSourceBehaviour() = default;

SoundSourceBehaviour::SoundSourceBehaviour(const String& soundName) : m_soundName(soundName) {}

SoundSourceBehaviour::~SoundSourceBehaviour() = default;

void SoundSourceBehaviour::Awake()
{
    if (m_soundName.empty())
        m_soundName = GetParam(HashString("sound"));
}

void SoundSourceBehaviour::Start()
{
    m_instance = Sounds::Instance()->Play(m_soundName, GetTransform()->GetPosition(), vec2f(0.0f, 0.0f));
}

void SoundSourceBehaviour::LateUpdate(float dt)
{
    (void)dt;
    if (m_instance)
        m_instance->SetPosition(GetTransform()->GetPosition());
}

void SoundSourceBehaviour::OnDestroy()
{
    // The sound list holds its own reference, so the fade goes on after this behaviour has dropped
    // its one.
    if (m_instance)
        Sounds::Instance()->FadeOutInstance(m_instance.Get(), kFadeOutSeconds);
}
