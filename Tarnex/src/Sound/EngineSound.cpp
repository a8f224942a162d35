// The engine's sound and music service.
#include "Tarnex/src/Sound/EngineSound.h"

#include "Tarnex/src/IO/EngineFileOps.h"
#include "Tarnex/src/Log/LogMessages.h"
#include "core/BlockPool.h"

#include <cmath>

namespace Tarnex
{
// Turns integer ids from the shared resource registry into samples, channels and music, and drives
// their voices. Loading strips a known extension from the name, opens the file, lets the audio
// system build the data and registers the result. Later calls look the id up again, and an id that
// does not resolve makes them do nothing or answer a neutral value such as false or 0. UpdateAudio
// has to run once per frame: it advances the volume slides and releases the channels that
// PlaySoundChannel marked for release at their end.
const std::vector<std::u16string> EngineSound::s_soundExtensions = {u".ogg", u".wav", u".mp3"};

EngineSound::EngineSound(std::shared_ptr<ILogger> audioLogger, std::shared_ptr<ResourceDB> resources,
                         std::shared_ptr<IFileSystem> fileSystem)
    : m_logger(std::move(audioLogger)), m_resources(std::move(resources)), m_fileSystem(std::move(fileSystem))
{
}

EngineSound::~EngineSound()
{
    // Voices stop with their channels; the registry may outlive this service.
    m_audioSystem.reset();
}

std::shared_ptr<SoundSample> EngineSound::SampleOf(int id) const { return m_resources->GetAs<SoundSample>(id); }

std::shared_ptr<SoundChannel> EngineSound::ChannelOf(int id) const { return m_resources->GetAs<SoundChannel>(id); }

std::shared_ptr<Music> EngineSound::MusicOf(int id) const { return m_resources->GetAs<Music>(id); }

void EngineSound::ReleaseAllOfType(int type)
{
    // The ids are collected before the first release, so the registry is not changed while it is
    // being listed.
    std::vector<int> ids;
    m_resources->ListByType(type, ids);
    for (int id : ids)
        m_resources->Release(id);
}

Path EngineSound::SoundPath(const char16_t* fileName)
{
    Path path(fileName);
    // The stripped path is also the registry name: "shot.wav" and "shot.ogg" both become "shot",
    // so the second LoadSound finds the sample of the first.
    Path::StripSuffix(path, s_soundExtensions);
    return path;
}

std::shared_ptr<IStream> EngineSound::OpenSoundFile(const Path& path) const
{
    // No file system looks the same to the loaders as a file that was not found: they answer -1.
    if (!m_fileSystem)
        return nullptr;
    return EngineFileOps::OpenWithExtensions(*m_fileSystem, path, s_soundExtensions, kStreamRead);
}

int EngineSound::LoadSound(const char16_t* fileName)
{
    if (!fileName)
    {
        LogNullArgument(m_logger.get(), "LoadSound", "filename");
        return -1;
    }
    if (!m_audioSystem)
        return -1;
    const Path path = SoundPath(fileName);
    std::vector<int> ids;
    m_resources->FindByName(path.Text(), ids);
    for (int id : ids)
    {
        // Names are not unique across types. LoadMusic registers under the same stripped path, so
        // a music of this name must be passed over here.
        if (m_resources->IsType(id, kResourceSoundSample))
        {
            // Each repeated load takes a further reference on the same id, so it has to be matched
            // by its own ReleaseSound.
            m_resources->AddRef(id);
            return id;
        }
    }
    // An empty path ends here and is not looked up with the sound extensions.
    auto stream = path.IsEmpty() ? nullptr : OpenSoundFile(path);
    if (!stream)
        return -1;
    auto data = m_audioSystem->LoadData(std::move(stream), kAudioDataSample);
    if (!data)
        return -1;
    auto sample = std::make_shared<SoundSample>(std::move(data));
    sample->SetName(path.Text());
    return m_resources->Register(std::move(sample), path.Text());
}

void EngineSound::ReleaseAllSounds() { ReleaseAllOfType(kResourceSoundSample); }

bool EngineSound::ReleaseSound(int sampleId)
{
    // The type check comes first, so an id of a channel or music passed by mistake is refused
    // instead of released.
    return m_resources->IsType(sampleId, kResourceSoundSample) && m_resources->Release(sampleId);
}

void EngineSound::PlaySound(int sampleId)
{
    // Each call makes a channel of its own, so the same sample can overlap itself. The id is not
    // given to the caller; the auto-release flag lets UpdateAudio clean it up.
    const int channelId = CreateSoundChannel(sampleId);
    if (channelId != -1)
        PlaySoundChannel(channelId, m_soundVolume, true);
}

int EngineSound::CreateSoundChannel(int sampleId)
{
    auto sample = SampleOf(sampleId);
    if (!m_audioSystem || !sample)
        return -1;
    auto channel = m_audioSystem->GetChannel(sample->GetData());
    if (!channel)
        return -1;
    // One for every sound started: the block is kept when the sound ends.
    return m_resources->Register(
        std::allocate_shared<SoundChannel>(BlockPoolAllocator<SoundChannel>(), std::move(channel)), u"");
}

bool EngineSound::ReleaseSoundChannel(int channelId)
{
    return m_resources->IsType(channelId, kResourceSoundChannel) && m_resources->Release(channelId);
}

void EngineSound::PlaySoundChannel(int channelId, float volume, bool autoRelease)
{
    auto channel = ChannelOf(channelId);
    if (!channel)
        return;
    // Both volumes are set before Play, so the new voice does not begin at an older level.
    channel->SetVolume(volume);
    channel->SetMasterVolume(m_soundVolume);
    channel->Play();
    // Being a set, this holds an id once even if the channel is played several times, so
    // UpdateAudio releases it once.
    if (autoRelease)
        m_autoRelease.insert(channelId);
}

void EngineSound::StopSoundChannel(int channelId)
{
    if (auto channel = ChannelOf(channelId))
        channel->Stop();
}

bool EngineSound::IsSoundChannelPlaying(int channelId)
{
    auto channel = ChannelOf(channelId);
    return channel && channel->IsPlaying();
}

void EngineSound::SetSoundChannelVolume(int channelId, float volume)
{
    if (auto channel = ChannelOf(channelId))
        channel->SetVolume(volume);
}

float EngineSound::GetSoundChannelVolume(int channelId)
{
    auto channel = ChannelOf(channelId);
    return channel ? channel->GetVolume() : 0.0f;
}

void EngineSound::SetSoundChannelPan(int channelId, float pan)
{
    if (auto channel = ChannelOf(channelId))
        channel->GetChannel().SetPan(pan);
}

float EngineSound::GetSoundChannelPan(int channelId)
{
    auto channel = ChannelOf(channelId);
    return channel ? channel->GetChannel().GetPan() : 0.0f;
}

void EngineSound::SetSoundVolume(float volume)
{
    // Only the lower end is limited: -0.5 becomes 0, while 1.5 stays 1.5.
    m_soundVolume = volume < 0.0f ? 0.0f : volume;
    // Called every frame: the list of channels keeps its storage from call to call.
    thread_local std::vector<int> ids;
    // The storage outlives the call, so the ids of the previous call have to be removed first.
    ids.clear();
    m_resources->ListByType(kResourceSoundChannel, ids);
    for (int id : ids)
        if (auto channel = ChannelOf(id))
            channel->SetMasterVolume(m_soundVolume);
}

int EngineSound::LoadMusic(const char16_t* fileName)
{
    if (!fileName)
    {
        LogNullArgument(m_logger.get(), "LoadMusic", "filename");
        return -1;
    }
    if (!m_audioSystem)
        return -1;
    const Path path = SoundPath(fileName);
    // Unlike LoadSound, this does not search for an earlier load: each call opens its own stream
    // and gets its own id, data and channel, so two loads of one track play independently.
    auto stream = path.IsEmpty() ? nullptr : OpenSoundFile(path);
    if (!stream)
        return -1;
    auto data = m_audioSystem->LoadData(std::move(stream), kAudioDataStream);
    if (!data)
        return -1;
    // The data is copied here, not moved, because the Music created below keeps it too.
    auto channel = m_audioSystem->GetChannel(data);
    if (!channel)
        return -1;
    return m_resources->Register(std::make_shared<Music>(std::move(data), std::move(channel)), path.Text());
}

void EngineSound::ReleaseAllMusic() { ReleaseAllOfType(kResourceMusic); }

bool EngineSound::ReleaseMusic(int musicId)
{
    return m_resources->IsType(musicId, kResourceMusic) && m_resources->Release(musicId);
}

void EngineSound::PlayMusic(int musicId, float startSeconds, bool loop)
{
    auto music = MusicOf(musicId);
    if (!music)
        return;
    // Starting a new voice leaves the previous one alone, so without this stop a restarted track
    // would be heard twice.
    music->Stop();
    // The loop flag is set before Play because a new voice takes over the remembered settings when
    // it starts.
    music->GetChannel().SetLoop(loop);
    music->Play();
    // The position comes after Play, since a new voice starts from the beginning. Zero or a
    // negative start leaves it there.
    if (startSeconds > 0.0f)
        SetMusicPosition(musicId, startSeconds);
}

void EngineSound::StopMusic(int musicId)
{
    if (auto music = MusicOf(musicId))
        music->Stop();
}

void EngineSound::PauseMusic(int musicId)
{
    if (auto music = MusicOf(musicId))
        music->GetChannel().Pause();
}

void EngineSound::ResumeMusic(int musicId)
{
    auto music = MusicOf(musicId);
    if (!music)
        return;
    if (music->GetChannel().IsPaused())
        music->GetChannel().Resume();
    else
        music->GetChannel().Play();
}

bool EngineSound::IsMusicPlaying(int musicId)
{
    auto music = MusicOf(musicId);
    return music && music->IsPlaying();
}

void EngineSound::SetMusicVolume(float volume)
{
    m_musicVolume = volume < 0.0f ? 0.0f : volume;
    std::vector<int> ids;
    m_resources->ListByType(kResourceMusic, ids);
    for (int id : ids)
        if (auto music = MusicOf(id))
            music->SetMasterVolume(m_musicVolume);
}

void EngineSound::SetMusicTrackVolume(int musicId, float volume)
{
    if (auto music = MusicOf(musicId))
        music->SetVolume(volume);
}

float EngineSound::GetMusicTrackVolume(int musicId)
{
    auto music = MusicOf(musicId);
    return music ? music->GetVolume() : 0.0f;
}

void EngineSound::SlideMusicVolume(int musicId, float targetVolume, float seconds)
{
    auto music = MusicOf(musicId);
    if (!music)
        return;
    // A time of zero or less is refused with a warning; the volume and a slide already running
    // stay as they are.
    if (seconds <= 0.0f)
    {
        LogOperation(m_logger.get(), kLogWarning, "SlideMusicVolume", u"time <= 0");
        return;
    }
    // Replaces a running slide of this music. The new one starts from the volume reached so far,
    // so there is no jump: a fade from 1 to 0 interrupted halfway goes on from 0.5.
    m_slides[musicId] = Slide{music->GetVolume(), targetVolume, seconds, 0.0f};
}

void EngineSound::SetMusicPosition(int musicId, float seconds)
{
    auto music = MusicOf(musicId);
    if (!music)
        return;
    // Seconds that do not fit 64-bit nanoseconds (or are not numbers) cannot be converted.
    const double nanoseconds = std::trunc(static_cast<double>(seconds) * 1e9);
    // The comparison is negated so that NaN, which compares false with everything, is refused too.
    // 2.5 seconds gives 2.5e9 and passes; 1e10 seconds gives 1e19 and does not.
    if (!(std::fabs(nanoseconds) < 9.2e18))
        return;
    music->GetChannel().SetPosition(static_cast<int64_t>(nanoseconds));
}

float EngineSound::GetMusicPosition(int musicId)
{
    auto music = MusicOf(musicId);
    if (!music)
        return 0.0f;
    // The integer division drops the part below a millisecond: 1234567890 ns gives 1234 ms,
    // answered as 1.234 seconds.
    const int64_t milliseconds = music->GetChannel().GetPosition() / kNanosecondsPerMillisecond;
    return static_cast<float>(static_cast<double>(milliseconds) / 1000.0);
}

float EngineSound::GetMusicLength(int musicId)
{
    auto music = MusicOf(musicId);
    if (!music)
        return 0.0f;
    const int64_t milliseconds = music->GetChannel().GetLength() / kNanosecondsPerMillisecond;
    return static_cast<float>(static_cast<double>(milliseconds) / 1000.0);
}

void EngineSound::UpdateAudio(float frameTime)
{
    // Goes first because a frame-clocked system mixes here: a sound that ends in this frame can
    // then be released by the last loop below.
    if (m_audioSystem)
        m_audioSystem->Update(frameTime);

    for (auto it = m_slides.begin(); it != m_slides.end();)
    {
        auto music = MusicOf(it->first);
        // A music released during its slide no longer resolves, and its slide is dropped with it.
        if (!music)
        {
            it = m_slides.erase(it);
            continue;
        }
        Slide& slide = it->second;
        slide.elapsed += frameTime;
        // The last step sets the target itself, so a long frame cannot carry the volume past it
        // and rounding leaves no remainder.
        if (slide.elapsed >= slide.duration)
        {
            music->SetVolume(slide.target);
            it = m_slides.erase(it);
            continue;
        }
        // Linear between start and target: from 0.2 to 1.0 over 2 seconds, 0.5 seconds in, gives
        // 0.2 + 0.8 * 0.5 / 2 = 0.4.
        music->SetVolume(slide.start + (slide.target - slide.start) * slide.elapsed / slide.duration);
        ++it;
    }

    for (auto it = m_autoRelease.begin(); it != m_autoRelease.end();)
    {
        // An id whose channel was already released by hand also counts as not playing. The release
        // below then just answers false, and the id leaves the set.
        if (IsSoundChannelPlaying(*it))
        {
            ++it;
            continue;
        }
        ReleaseSoundChannel(*it);
        it = m_autoRelease.erase(it);
    }
}
} // namespace Tarnex
