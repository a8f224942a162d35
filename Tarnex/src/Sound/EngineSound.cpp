// The engine's sound and music service.
#include "Tarnex/src/Sound/EngineSound.h"

#include "Tarnex/src/Sound/AudioLog.h"
#include "Tarnex/src/Sound/SDL/SDLAudioSystem.h"

#include <cmath>

namespace Tarnex
{
const std::array<std::u16string, 3> EngineSound::s_soundExtensions = {u".ogg", u".wav", u".mp3"};

EngineSound::EngineSound(std::shared_ptr<ILogger> audioLogger, FileOpener openFile)
    : m_logger(std::move(audioLogger)), m_openFile(std::move(openFile))
{
}

EngineSound::~EngineSound()
{
    // Voices stop before the audio system goes.
    m_entries.clear();
    m_audioSystem.reset();
}

bool EngineSound::CreateAudioSystem(bool audioEnabled)
{
    m_audioSystem.reset();
    if (audioEnabled)
        m_audioSystem = SDLAudioSystem::Create(m_logger);
    return m_audioSystem != nullptr;
}

int EngineSound::Register(Entry entry)
{
    const int id = m_nextHandle++;
    m_entries.emplace(id, std::move(entry));
    return id;
}

bool EngineSound::Release(int id)
{
    auto it = m_entries.find(id);
    if (it == m_entries.end())
        return false;
    if (--it->second.count > 0)
        return true;
    // Destroying a channel or music stops its voice; keep the entry out of the table first.
    Entry gone = std::move(it->second);
    m_entries.erase(it);
    return true;
}

std::vector<int> EngineSound::IdsOfType(int type) const
{
    std::vector<int> ids;
    for (const auto& [id, entry] : m_entries)
        if (entry.type == type)
            ids.push_back(id);
    return ids;
}

SoundSample* EngineSound::SampleOf(int id) const
{
    auto it = m_entries.find(id);
    return it != m_entries.end() ? it->second.sample.get() : nullptr;
}

SoundChannel* EngineSound::ChannelOf(int id) const
{
    auto it = m_entries.find(id);
    return it != m_entries.end() ? it->second.channel.get() : nullptr;
}

Music* EngineSound::MusicOf(int id) const
{
    auto it = m_entries.find(id);
    return it != m_entries.end() ? it->second.music.get() : nullptr;
}

int EngineSound::GetUseCount(int id) const
{
    auto it = m_entries.find(id);
    return it != m_entries.end() ? it->second.count : 0;
}

std::u16string EngineSound::SoundPath(const char16_t* fileName)
{
    std::u16string path(fileName);
    for (char16_t& c : path)
    {
        if (c == u'\\')
            c = u'/';
        else if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    }
    while (!path.empty() && path.back() == u'/')
        path.pop_back();
    for (const std::u16string& extension : s_soundExtensions)
    {
        if (path.size() >= extension.size() && path.ends_with(extension))
        {
            path.resize(path.size() - extension.size());
            break;
        }
    }
    return path;
}

std::shared_ptr<AudioFileSource> EngineSound::OpenWithExtensions(const std::u16string& path) const
{
    if (!m_openFile)
        return nullptr;
    if (auto source = m_openFile(path))
        return source;
    for (const std::u16string& extension : s_soundExtensions)
        if (auto source = m_openFile(path + extension))
            return source;
    return nullptr;
}

int EngineSound::LoadSound(const char16_t* fileName)
{
    if (!fileName)
    {
        LogAudioNullArgument(m_logger, "LoadSound", "filename");
        return -1;
    }
    if (!m_audioSystem)
        return -1;
    const std::u16string path = SoundPath(fileName);
    for (auto& [id, entry] : m_entries)
    {
        if (entry.type == SoundSample::kResourceType && entry.name == path)
        {
            ++entry.count;
            return id;
        }
    }
    auto source = OpenWithExtensions(path);
    if (!source)
        return -1;
    auto data = m_audioSystem->LoadData(std::move(source), kAudioDataSample);
    if (!data)
        return -1;
    Entry entry;
    entry.type = SoundSample::kResourceType;
    entry.name = path;
    entry.sample = std::make_shared<SoundSample>(std::move(data));
    entry.sample->SetName(path);
    return Register(std::move(entry));
}

void EngineSound::ReleaseAllSounds()
{
    for (int id : IdsOfType(SoundSample::kResourceType))
        Release(id);
}

bool EngineSound::ReleaseSound(int sampleId)
{
    return SampleOf(sampleId) && Release(sampleId);
}

void EngineSound::PlaySound(int sampleId)
{
    const int channelId = CreateSoundChannel(sampleId);
    if (channelId != -1)
        PlaySoundChannel(channelId, m_soundVolume, true);
}

int EngineSound::CreateSoundChannel(int sampleId)
{
    SoundSample* sample = SampleOf(sampleId);
    if (!m_audioSystem || !sample)
        return -1;
    auto channel = m_audioSystem->GetChannel(sample->GetData());
    if (!channel)
        return -1;
    Entry entry;
    entry.type = SoundChannel::kResourceType;
    entry.channel = std::make_shared<SoundChannel>(std::move(channel));
    return Register(std::move(entry));
}

bool EngineSound::ReleaseSoundChannel(int channelId)
{
    return ChannelOf(channelId) && Release(channelId);
}

void EngineSound::PlaySoundChannel(int channelId, float volume, bool autoRelease)
{
    SoundChannel* channel = ChannelOf(channelId);
    if (!channel)
        return;
    channel->SetVolume(volume);
    channel->SetMasterVolume(m_soundVolume);
    channel->Play();
    if (autoRelease)
        m_autoRelease.insert(channelId);
}

void EngineSound::StopSoundChannel(int channelId)
{
    if (SoundChannel* channel = ChannelOf(channelId))
        channel->Stop();
}

bool EngineSound::IsSoundChannelPlaying(int channelId)
{
    SoundChannel* channel = ChannelOf(channelId);
    return channel && channel->IsPlaying();
}

void EngineSound::SetSoundChannelVolume(int channelId, float volume)
{
    if (SoundChannel* channel = ChannelOf(channelId))
        channel->SetVolume(volume);
}

float EngineSound::GetSoundChannelVolume(int channelId)
{
    SoundChannel* channel = ChannelOf(channelId);
    return channel ? channel->GetVolume() : 0.0f;
}

void EngineSound::SetSoundChannelPan(int channelId, float pan)
{
    if (SoundChannel* channel = ChannelOf(channelId))
        channel->GetChannel().SetPan(pan);
}

float EngineSound::GetSoundChannelPan(int channelId)
{
    SoundChannel* channel = ChannelOf(channelId);
    return channel ? channel->GetChannel().GetPan() : 0.0f;
}

void EngineSound::SetSoundVolume(float volume)
{
    m_soundVolume = volume < 0.0f ? 0.0f : volume;
    for (int id : IdsOfType(SoundChannel::kResourceType))
        ChannelOf(id)->SetMasterVolume(m_soundVolume);
}

int EngineSound::LoadMusic(const char16_t* fileName)
{
    if (!fileName)
    {
        LogAudioNullArgument(m_logger, "LoadMusic", "filename");
        return -1;
    }
    if (!m_audioSystem)
        return -1;
    const std::u16string path = SoundPath(fileName);
    auto source = OpenWithExtensions(path);
    if (!source)
        return -1;
    auto data = m_audioSystem->LoadData(std::move(source), kAudioDataStream);
    if (!data)
        return -1;
    auto channel = m_audioSystem->GetChannel(data);
    if (!channel)
        return -1;
    Entry entry;
    entry.type = Music::kResourceType;
    entry.name = path;
    entry.music = std::make_shared<Music>(std::move(data), std::move(channel));
    return Register(std::move(entry));
}

void EngineSound::ReleaseAllMusic()
{
    for (int id : IdsOfType(Music::kResourceType))
        Release(id);
}

bool EngineSound::ReleaseMusic(int musicId)
{
    return MusicOf(musicId) && Release(musicId);
}

void EngineSound::PlayMusic(int musicId, float startSeconds, bool loop)
{
    Music* music = MusicOf(musicId);
    if (!music)
        return;
    music->Stop();
    music->GetChannel().SetLoop(loop);
    music->Play();
    if (startSeconds > 0.0f)
        SetMusicPosition(musicId, startSeconds);
}

void EngineSound::StopMusic(int musicId)
{
    if (Music* music = MusicOf(musicId))
        music->Stop();
}

void EngineSound::PauseMusic(int musicId)
{
    if (Music* music = MusicOf(musicId))
        music->GetChannel().Pause();
}

void EngineSound::ResumeMusic(int musicId)
{
    Music* music = MusicOf(musicId);
    if (!music)
        return;
    if (music->GetChannel().IsPaused())
        music->GetChannel().Resume();
    else
        music->GetChannel().Play();
}

bool EngineSound::IsMusicPlaying(int musicId)
{
    Music* music = MusicOf(musicId);
    return music && music->IsPlaying();
}

void EngineSound::SetMusicVolume(float volume)
{
    m_musicVolume = volume < 0.0f ? 0.0f : volume;
    for (int id : IdsOfType(Music::kResourceType))
        MusicOf(id)->SetMasterVolume(m_musicVolume);
}

void EngineSound::SetMusicTrackVolume(int musicId, float volume)
{
    if (Music* music = MusicOf(musicId))
        music->SetVolume(volume);
}

float EngineSound::GetMusicTrackVolume(int musicId)
{
    Music* music = MusicOf(musicId);
    return music ? music->GetVolume() : 0.0f;
}

void EngineSound::SlideMusicVolume(int musicId, float targetVolume, float seconds)
{
    Music* music = MusicOf(musicId);
    if (!music)
        return;
    if (seconds <= 0.0f)
    {
        LogAudioLine(m_logger, kLogWarning, "SlideMusicVolume", u"time <= 0");
        return;
    }
    m_slides[musicId] = Slide{music->GetVolume(), targetVolume, seconds, 0.0f};
}

void EngineSound::SetMusicPosition(int musicId, float seconds)
{
    Music* music = MusicOf(musicId);
    if (!music)
        return;
    // Seconds that do not fit 64-bit nanoseconds (or are not numbers) cannot be converted.
    const double nanoseconds = std::trunc(static_cast<double>(seconds) * 1e9);
    if (!(std::fabs(nanoseconds) < 9.2e18))
        return;
    music->GetChannel().SetPosition(static_cast<int64_t>(nanoseconds));
}

float EngineSound::GetMusicPosition(int musicId)
{
    Music* music = MusicOf(musicId);
    if (!music)
        return 0.0f;
    const int64_t milliseconds = music->GetChannel().GetPosition() / kNanosecondsPerMillisecond;
    return static_cast<float>(static_cast<double>(milliseconds) / 1000.0);
}

float EngineSound::GetMusicLength(int musicId)
{
    Music* music = MusicOf(musicId);
    if (!music)
        return 0.0f;
    const int64_t milliseconds = music->GetChannel().GetLength() / kNanosecondsPerMillisecond;
    return static_cast<float>(static_cast<double>(milliseconds) / 1000.0);
}

void EngineSound::UpdateAudio(float frameTime)
{
    if (m_audioSystem)
        m_audioSystem->Update(frameTime);

    for (auto it = m_slides.begin(); it != m_slides.end();)
    {
        Music* music = MusicOf(it->first);
        if (!music)
        {
            it = m_slides.erase(it);
            continue;
        }
        Slide& slide = it->second;
        slide.elapsed += frameTime;
        if (slide.elapsed >= slide.duration)
        {
            music->SetVolume(slide.target);
            it = m_slides.erase(it);
            continue;
        }
        music->SetVolume(slide.start + (slide.target - slide.start) * slide.elapsed / slide.duration);
        ++it;
    }

    for (auto it = m_autoRelease.begin(); it != m_autoRelease.end();)
    {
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
