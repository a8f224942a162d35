// The game's sound catalogue and its playing sounds.
#include "Source/Game/render/Sounds.h"

#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/render/IRenderWorld.h"
#include "Source/Game/render/Scale.h"
#include "Source/Game/saves/GameSettings.h"
#include "Source/Game/saves/ModDataSources.h"
#include "Tarnex/src/IEngine.h"
#include "core/CoreServices.h"
#include "core/NetNotifyFlag.h"
#include "core/UpdateTrace.h"
#include "core/XmlParam.h"
#include "framework/engBaseObject.h"
#include "framework/engMusic.h"
#include "framework/engSound.h"
#include "framework/engSoundManager.h"
#include "framework/engXml.h"
#include "framework/engXmlNode.h"

#include <algorithm>
#include <cmath>

namespace
{
// The data kind of "data/sounds%s.xml" in the mod overlay table.
constexpr int kSoundsKind = 8;

// The audible box of an entry's "distance", as fractions of the view: one number for both axes,
// a pair for each; anything else (0, 0).
vec2f DistanceOf(const Sound& sound)
{
    const SimpleVariant& value = sound.properties.FindValue(Prop_distance).value;
    switch (value.type)
    {
    case SimpleVariant::Int:
    case SimpleVariant::Float:
    {
        const float v = value.AsFloat(0.0f);
        return {v, v};
    }
    case SimpleVariant::Vec2: return value.AsVec2f();
    default: return {0.0f, 0.0f};
    }
}

// The whole part of a property's number, def without a number.
int32_t WholeNumber(const Sound& sound, PropertyEnum number, int32_t def)
{
    // The cast cuts toward zero: 2.9 counts as 2.
    return static_cast<int32_t>(sound.properties.GetFloat(number, 1.0f, static_cast<float>(def)));
}
} // namespace

Sounds::Sounds(float quietTime) : m_quietTime(quietTime)
{
    // The player's volumes from the settings file, once the application has handed them over.
    if (GameSettings::AreVolumesHanded())
    {
        // Until the settings are handed over the three volumes keep their starting value of 1.
        ambientVolume = GameSettings::GetAmbientVolume();
        musicVolume = GameSettings::GetMusicVolume();
        soundVolume = GameSettings::GetSoundVolume();
    }
    LoadCatalogue();
}

Sounds::~Sounds()
{
    // Others may still hold references to these instances, so letting go of the list alone would
    // not silence them.
    for (const Ref<SoundInstance>& instance : m_instances)
        instance->StopPlayers();
}

void Sounds::LoadCatalogue()
{
    engXml document;
    ModDataSources game;
    game.FindPackages(String(), false);
    // The game's packages go into the document first and the enabled mods into the same document
    // after them, so one pass below reads the merged result.
    game.LoadAll(document, kSoundsKind);
    ModDataSources::LoadEnabledMods(document, kSoundsKind);
    LoadCatalogueFrom(document.GetRoot());
    // A catalogue that was read but names no sound is a mistake in the file; no file is no mistake.
    if (m_catalogue.empty() && !document.GetRoot().IsNull())
        CoreServices::Log(CoreServices::kWarning, "Sound catalogue 'data/sounds.xml' gives no entries");
}

void Sounds::LoadCatalogueFrom(const engXmlNode& root)
{
    // Live instances hold their own entries, so releasing the catalogue never cuts a playing
    // sound off from its files and properties.
    m_catalogue.clear();
    if (root.IsNull())
        return;
    for (engXmlNode node = root.GetChild("sound"); node.IsValid(); node = node.GetNext())
    {
        if (XmlParam::GetBool(node.Element(), "disable", false))
            continue;
        Ref<Sound> sound(new Sound());
        sound->LoadFromXml(node);
        // Entries of the same name are all kept in document order; the lookups return the first.
        m_catalogue.push_back(sound);
    }
}

// The result is a plain pointer that the catalogue owns. After a reload it stays valid only if
// something else, such as a live instance, still holds the entry.
Sound* Sounds::Find(const String& name) const
{
    for (const Ref<Sound>& sound : m_catalogue)
        if (sound->IsNamed(name))
            return sound.Get();
    return nullptr;
}

Sound* Sounds::FindByHash(int32_t hash) const
{
    // The hash is cast to signed just as PlaySound does when it queues a network sound, so a
    // queued nameHash finds its entry here.
    for (const Ref<Sound>& sound : m_catalogue)
        if (static_cast<int32_t>(sound->name.Hash()) == hash)
            return sound.Get();
    return nullptr;
}

Ref<SoundInstance> Sounds::Play(const String& name, const vec2f& position, const vec2f& reach)
{
    // An unknown name gives a null entry, which PlaySound refuses.
    return PlaySound(Find(name), position, reach);
}

Ref<SoundInstance> Sounds::PlaySound(Sound* sound, const vec2f& position, const vec2f& reach)
{
    // During the quiet time only ambient entries pass. An entry without files has nothing to play
    // and is refused as well.
    if (m_hold || !sound || (m_quietTime > 0.0f && !sound->ambient) || sound->files.empty())
        return Ref<SoundInstance>();
    const Properties& properties = sound->properties;
    if (properties.HasFlag(Prop_count))
    {
        const int32_t limit = WholeNumber(*sound, Prop_count, 3);
        if (properties.HasFlag(Prop_replace))
        {
            // With "replace" the limit plays no part: every listed instance of this entry is faded
            // out and the new one starts over the fading ones.
            for (size_t i = 0; i < m_instances.size(); ++i)
                if (m_instances[i]->GetSound() == sound)
                    FadeOutInstance(m_instances[i].Get(), kReplaceFade);
        }
        else
        {
            // The walk refuses as soon as the count reaches the limit, so a limit of 0 refuses
            // while any sound plays and lets one play when none does.
            int32_t counted = 0;
            for (const Ref<SoundInstance>& instance : m_instances)
            {
                // The state is not looked at, so a fading instance or a stopped one that is kept
                // in the list counts too. With a limit of 3, two listed instances let a new one
                // start and a third makes the walk refuse.
                if (instance->GetSound() == sound)
                    ++counted;
                if (counted >= limit)
                    return Ref<SoundInstance>();
            }
        }
    }

    Ref<SoundInstance> instance = NewInstance(sound);
    instance->m_position = position;
    // Lets Update drop the instance from the list once it has stopped, so a caller may ignore the
    // returned reference.
    instance->m_autoRemove = true;
    instance->m_reach = reach;
    instance->m_music = properties.HasFlag(Prop_music);
    instance->Start(position, -1.0f, true);

    // Only positioned one-shot sounds are queued: an entry without "distance" or with "loop" stays
    // local. The name goes as a hash.
    if (NetNotifyFlag && NetworkHelper::GetGameNetworkMode() != 0 && properties.HasFlag(Prop_distance) &&
        !properties.HasFlag(Prop_loop))
        m_pendingNetwork.push_back({static_cast<int32_t>(sound->name.Hash()), position.x, position.y});
    return instance;
}

Ref<SoundInstance> Sounds::NewInstance(Sound* sound)
{
    if (!sound)
        return Ref<SoundInstance>();
    Ref<SoundInstance> instance(new SoundInstance(sound));
    // The list and the caller each hold a reference, so an instance that leaves the list stays
    // valid for a caller who kept it.
    m_instances.push_back(instance);
    return instance;
}

Ref<SoundInstance> Sounds::CreateInstance(const String& name)
{
    Sound* sound = Find(name);
    // A kept instance starts later, in play (a creature's croak or steps): the sample files of
    // its entry are read into the sound manager now, as the creature is made, so that its first
    // start in a frame of play finds them loaded. Streams open their file at each start anyway.
    if (sound)
        LoadSampleFiles(*sound);
    return NewInstance(sound);
}

void Sounds::LoadSampleFiles(const Sound& sound)
{
    if (sound.ambient)
        return;
    for (const std::string& file : sound.files)
        engSoundManager::Instance()->LoadSound(file);
}

void Sounds::LoadSamples()
{
    for (const Ref<Sound>& sound : m_catalogue)
        LoadSampleFiles(*sound);
}

bool Sounds::IsLive(const SoundInstance* instance) const
{
    // Only addresses are compared and the pointer is never followed, so it may belong to an
    // instance that is already gone.
    return instance && std::any_of(m_instances.begin(), m_instances.end(),
                                   [&](const Ref<SoundInstance>& live) { return live.Get() == instance; });
}

void Sounds::FadeOutInstance(SoundInstance* instance, float fade)
{
    // A holder may keep its reference after Update or Clear took the instance off the list; the
    // call then changes nothing.
    if (!IsLive(instance))
        return;
    if (instance->HasPlayer() && instance->IsPlaying())
    {
        instance->m_state = SoundInstance::kFadingOut;
        // Timer and length start equal, so the fade factor in ComputeVolume starts at 1 and falls
        // to 0 as UpdateInstance runs the timer down.
        instance->m_timer = fade;
        instance->m_fadeOutLength = fade;
    }
    else
    {
        // Nothing is heard, so there is nothing to fade. An instance waiting for its next round is
        // ended here too and will not restart.
        instance->m_state = SoundInstance::kStopped;
    }
}

void Sounds::FadeOutByName(const HashString& name, float fade)
{
    // FadeOutInstance changes only the state and leaves the list alone, so the indices hold during
    // the walk.
    for (size_t i = 0; i < m_instances.size(); ++i)
    {
        SoundInstance* instance = m_instances[i].Get();
        // Matching by name also reaches instances whose entry came from an earlier load of the
        // catalogue, which a comparison of entry pointers would miss.
        if (instance->GetSound() && instance->GetSound()->IsNamed(name))
            FadeOutInstance(instance, fade);
    }
}

void Sounds::StopInstance(SoundInstance* instance)
{
    if (!IsLive(instance))
        return;
    instance->StopPlayers();
    // The next Update drops the instance if it is marked for automatic removal; a kept one stays
    // and can be started again.
    instance->m_state = SoundInstance::kStopped;
}

void Sounds::RemoveInstance(SoundInstance* instance)
{
    if (!instance)
        return;
    if (instance->m_sample)
        instance->m_sample->Stop();
    instance->m_state = SoundInstance::kStopped;
    // Erasing comes last because the list may hold the last reference; a caller with only a plain
    // pointer must not use it afterwards.
    auto it = std::find_if(m_instances.begin(), m_instances.end(),
                           [&](const Ref<SoundInstance>& live) { return live.Get() == instance; });
    if (it != m_instances.end())
        m_instances.erase(it);
}

void Sounds::Clear()
{
    m_hold = false;
    // Stopped one by one before the list is emptied, since an instance that someone else holds
    // would live on. The catalogue, the quiet time and the queued network sounds are left as they
    // are.
    for (const Ref<SoundInstance>& instance : m_instances)
        instance->Stop(0.0f);
    m_instances.clear();
}

// Not a mere query: each call moves the instance's current volume one step toward its target. The
// target is the base volume times the setting, the fade and the place in the view.
float Sounds::ComputeVolume(SoundInstance* instance)
{
    const Sound* sound = instance->GetSound();
    const bool ambient = sound && sound->ambient;
    float a = 1.0f;
    // Ambient entries take their setting here: a music volume of 0.5 gives 0.5 * 0.4 = 0.2. The
    // others start from 1, as Update hands soundVolume to engSound's master volume.
    if (ambient)
        a = (instance->m_music ? musicVolume : ambientVolume) * kVolumeScale;
    // The timer runs down in both fades. With 0.2 s left of 0.5 s, a fade-out gives 0.4 and a
    // fade-in 0.6. A length of zero skips the division and gives the end value at once.
    if (instance->m_state == SoundInstance::kFadingOut)
        a *= instance->m_fadeOutLength != 0.0f ? instance->m_timer / instance->m_fadeOutLength : 0.0f;
    else if (instance->m_state == SoundInstance::kFadingIn)
        a *= instance->m_fadeInLength != 0.0f ? 1.0f - instance->m_timer / instance->m_fadeInLength : 1.0f;

    IRenderWorld* world = IRenderWorld::Current();
    // Without a world shown there is no view to place the sound in: it is heard unchanged.
    if (instance->IsPositioned() && !instance->m_music && world)
    {
        const bool looping = sound && sound->properties.HasFlag(Prop_loop);
        // Positioned sounds are silent outside the close zoom. Away from ordinary play the ambient
        // and looping ones are silent too, while one-shot sounds go on.
        if (!Scale::Instance()->IsCloseZoom() || ((ambient || looping) && m_screenState != 0))
        {
            a = 0.0f;
        }
        else
        {
            const IRenderWorld::View view = world->GetRenderView();
            const float w = view.viewSize.x;
            const float h = view.viewSize.y;
            // Distance from the middle of the view on each axis: position 900, camera offset -600
            // and a view 800 wide give |900 - 600 - 400| = 100.
            const float dx = std::fabs(instance->m_position.x + view.cameraOffset.x - w / 2.0f);
            const float dy = std::fabs(instance->m_position.y + view.cameraOffset.y - h / 2.0f);
            vec2f reach = instance->m_reach;
            if (!ambient)
            {
                // A reach given by the caller wins over the entry's own distance.
                if (reach.x == 0.0f && reach.y == 0.0f && sound && sound->properties.HasFlag(Prop_distance))
                {
                    const vec2f distance = DistanceOf(*sound);
                    // Fractions become view units: a distance of 0.5 in a view of 800 by 600 gives
                    // a reach of 400 by 300.
                    reach = {distance.x * w, distance.y * h};
                }
                // With no reach from either source the sound is heard at full strength wherever it
                // is.
                if (reach.x != 0.0f || reach.y != 0.0f)
                {
                    // Volume falls evenly from the middle to the edge of the box, and the weaker
                    // axis decides: reach 400 by 300 with dx 100 and dy 150 gives min(0.75, 0.5) =
                    // 0.5. An axis with zero reach fails the strict test, so the sound is silent
                    // and no division by zero happens.
                    if (dx < reach.x && dy < reach.y)
                        a *= std::min((reach.x - dx) / reach.x, (reach.y - dy) / reach.y);
                    else
                        a = 0.0f;
                }
            }
            else
            {
                // For ambient sounds the reach is a box of full volume. By default it is the whole
                // view, so a source in sight is not weakened.
                if (reach.x == 0.0f && reach.y == 0.0f)
                    reach = {w / 2.0f, h / 2.0f};
                if (dx > reach.x || dy > reach.y)
                {
                    // Outside the box the larger overshoot counts, and the sound fades to nothing
                    // over 0.9 view widths: in a view 1000 wide an overshoot of 450 out of 900
                    // leaves half.
                    const float d = std::max(dx - reach.x, dy - reach.y);
                    const float m = 0.9f * w;
                    a = d <= m && m > 0.0f ? a * (1.0f - d / m) : 0.0f;
                }
            }
        }
    }

    const float target = instance->m_baseVolume * a;
    // A current volume of -1 means that none was set yet, so the first one is taken at once
    // instead of sliding up to it.
    if (instance->m_currentVolume == -1.0f)
    {
        instance->m_currentVolume = target;
    }
    else
    {
        IEngine* engine = engGetEngine();
        // Without an engine there is no frame to slide over: the volume is the target at once.
        const float step = engine ? engine->GetFrameTime() : std::fabs(target - instance->m_currentVolume);
        // The step is at most the frame time: from 0.5 toward 0.2 with a frame time of 0.02 gives
        // 0.48. The min and max keep the slide from passing the target.
        if (instance->m_currentVolume < target)
            instance->m_currentVolume = std::min(target, instance->m_currentVolume + step);
        else
            instance->m_currentVolume = std::max(target, instance->m_currentVolume - step);
    }
    return instance->m_currentVolume;
}

float Sounds::ComputePan(const SoundInstance* instance) const
{
    IRenderWorld* world = IRenderWorld::Current();
    if (!instance->IsPositioned() || !world || !Scale::Instance()->IsCloseZoom())
        return 0.0f;
    const IRenderWorld::View view = world->GetRenderView();
    const float half = view.viewSize.x / 2.0f;
    if (half <= 0.0f)
        return 0.0f;
    // Runs from -1 at x = 0 of the view to 1 at its full width, and is held there beyond. In a
    // view 800 wide, a sound at 600 gives (600 - 400) / 400 = 0.5.
    return std::clamp((instance->m_position.x + view.cameraOffset.x - half) / half, -1.0f, 1.0f);
}

void Sounds::ApplyVolumeAndPan(SoundInstance& instance)
{
    if (instance.m_sample)
    {
        instance.m_sample->SetPan(ComputePan(&instance));
        instance.m_sample->SetVolume(ComputeVolume(&instance));
    }
    // A stream gets a volume but no pan.
    if (instance.m_stream)
        instance.m_stream->SetVolume(ComputeVolume(&instance));
}

void Sounds::UpdateInstance(SoundInstance& instance, float dt)
{
    const Sound* sound = instance.GetSound();
    switch (instance.m_state)
    {
    case SoundInstance::kWaiting:
        instance.m_timer -= dt;
        if (instance.m_timer <= 0.0f)
        {
            // A restart within a sequence keeps its count: Start begins a new count only for a
            // caller's start, else a sequence would never reach its end.
            const int32_t repeats = instance.m_repeatCount;
            instance.Start(instance.m_position, 0.0f, true);
            instance.m_repeatCount = repeats;
        }
        break;
    case SoundInstance::kPlaying:
    {
        // While the game is paused no end is looked for, so a silent player is not taken for a
        // finished one. Waits and fades still run.
        if (m_paused)
            break;
        const bool sampleEnded = instance.m_sample && !instance.m_sample->IsPlaying();
        const bool streamEnded =
            instance.m_stream && instance.m_stream->GetPosition() >= instance.m_stream->GetLength();
        if (!sampleEnded && !streamEnded)
            break;
        const Properties& properties = sound->properties;
        // The number is the count of plays in all: with 3, the repeat count passes at 0 and 1,
        // which gives two restarts after the first play. Without a number nothing is repeated.
        if (properties.HasFlag(Prop_seq) && instance.m_repeatCount < WholeNumber(*sound, Prop_seq, 0) - 1)
        {
            // A zero wait makes the next Update restart the sound through the waiting state.
            instance.m_timer = 0.0f;
            ++instance.m_repeatCount;
            instance.m_state = SoundInstance::kWaiting;
        }
        else if (!properties.HasFlag(Prop_loop))
        {
            instance.Stop(0.0f);
        }
        else
        {
            // A loop begins a new round, so the sequence counts from zero again. The loop's number
            // is the pause before that round; without a pause only a sample is restarted here.
            instance.m_repeatCount = 0;
            instance.m_timer = properties.GetFloat(Prop_loop, 1.0f, 0.0f);
            if (instance.m_timer > 0.0f)
                instance.m_state = SoundInstance::kWaiting;
            else if (instance.m_sample)
                instance.Start(instance.m_position, 0.0f, false);
        }
        break;
    }
    case SoundInstance::kFadingOut:
    case SoundInstance::kFadingIn:
        instance.m_timer -= dt;
        if (instance.m_sample)
            instance.m_sample->SetVolume(ComputeVolume(&instance));
        if (instance.m_stream)
            instance.m_stream->SetVolume(ComputeVolume(&instance));
        if (instance.m_timer > 0.0f)
            break;
        if (instance.m_state == SoundInstance::kFadingOut)
            instance.Stop(0.0f);
        else
            instance.m_state = SoundInstance::kPlaying;
        break;
    default: break;
    }
    // The state is read again because the switch may have changed it: an instance that now waits
    // is left alone.
    if (instance.m_state == SoundInstance::kPlaying || instance.IsFading())
        ApplyVolumeAndPan(instance);
}

void Sounds::Update(float dt)
{
    UpdateTrace::Record("Sounds", dt);
    // Set on each update, so a changed soundVolume is heard without restarting anything.
    engSound::SetMasterVolume(soundVolume * kVolumeScale);
    if (m_quietTime > 0.0f)
        m_quietTime -= dt;
    for (size_t i = 0; i < m_instances.size();)
    {
        // Held here as well: a restart may drop the list's last other reference to nothing.
        Ref<SoundInstance> instance = m_instances[i];
        // This comes before the waiting state is handled, so an instance that lost its players
        // cannot restart from its wait.
        if (!instance->HasPlayer())
            instance->m_state = SoundInstance::kStopped;
        if (instance->m_state == SoundInstance::kStopped)
        {
            if (instance->m_autoRemove)
            {
                // The last instance fills the gap, so the order of the list is not kept. The index
                // stays put so that the moved one is still updated in this pass; the test avoids
                // moving the last one onto itself.
                if (i + 1 < m_instances.size())
                    m_instances[i] = std::move(m_instances.back());
                m_instances.pop_back();
                continue;
            }
            ++i;
            continue;
        }
        UpdateInstance(*instance, dt);
        ++i;
    }
}
