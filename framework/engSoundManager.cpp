// The sound catalogue: shared samples by normalised file name, sound and music objects.
#include "framework/engSoundManager.h"

#include "Tarnex/src/IEngine.h"
#include "core/BaseString.h"
#include "framework/engLog.h"
#include "framework/engMusic.h"
#include "framework/engSample.h"
#include "framework/engSound.h"
#include "framework/engTextConv.h"

namespace
{
// Without an engine there is no audio either.
bool HasAudio(IEngine* engine) { return engine && !engine->GetState(ENG_NO_AUDIO); }

void Warn(const std::u16string& text) { engLog::Instance()->Write(engLogMessage(engLogWarning, text)); }
} // namespace

engSoundManager* engSoundManager::Instance()
{
    static engSoundManager* s_instance = new engSoundManager();
    return s_instance;
}

std::u16string engSoundManager::NormalizeName(const std::u16string& name)
{
    WString normal(name.substr(0, name.rfind(u".ogg")));
    normal += u".ogg";
    return normal.ToLower();
}

std::unique_ptr<engSound> engSoundManager::LoadSound(const std::u16string& name)
{
    IEngine* engine = engGetEngine();
    if (!HasAudio(engine))
        return std::make_unique<engSound>();

    const std::u16string normal = NormalizeName(name);
    std::unique_ptr<engSound> sound;
    auto found = m_samples.find(normal);
    if (found != m_samples.end())
    {
        sound = found->second->CreateSound();
    }
    else
    {
        auto sample = std::make_unique<engSample>(normal, engine->LoadSound(normal.c_str()));
        if (sample->IsLoaded())
            sound = sample->CreateSound();
        // Only a sample that gave a sound is kept: a failed name is tried again next time.
        if (sound)
            m_samples.emplace(normal, std::move(sample));
    }
    if (sound)
        return sound;
    Warn(u"Can't load sound '" + normal + u"'");
    return std::make_unique<engSound>();
}

std::unique_ptr<engSound> engSoundManager::LoadSound(const std::string& name)
{
    // A name that gave a sample before finds it as given: no conversion and no new text each
    // time a sound starts. The samples stay for the catalogue's life.
    if (HasAudio(engGetEngine()))
        if (auto known = m_samplesByName.find(name); known != m_samplesByName.end())
            if (std::unique_ptr<engSound> sound = known->second->CreateSound())
                return sound;
    const std::u16string wide = engTextConv::Instance()->ToWide(name);
    std::unique_ptr<engSound> sound = LoadSound(wide);
    if (auto found = m_samples.find(NormalizeName(wide)); found != m_samples.end())
        m_samplesByName.emplace(name, found->second.get());
    return sound;
}

std::unique_ptr<engMusic> engSoundManager::LoadMusic(const std::u16string& name)
{
    IEngine* engine = engGetEngine();
    if (!HasAudio(engine))
        return std::make_unique<engMusic>();
    int32_t handle = engine->LoadMusic(name.c_str());
    if (handle >= 0)
        return std::make_unique<engMusic>(handle);
    Warn(u"Can't load music '" + name + u"'");
    return std::make_unique<engMusic>();
}

std::unique_ptr<engMusic> engSoundManager::LoadMusic(const std::string& name)
{
    return LoadMusic(engTextConv::Instance()->ToWide(name));
}

void engSoundManager::Register(engSound* sound)
{
    if (m_spareNodes.empty())
    {
        m_sounds.insert(sound);
        return;
    }
    std::set<engSound*>::node_type node = std::move(m_spareNodes.back());
    m_spareNodes.pop_back();
    node.value() = sound;
    auto placed = m_sounds.insert(std::move(node));
    // Already registered: the node stays spare.
    if (placed.node)
        m_spareNodes.push_back(std::move(placed.node));
}

void engSoundManager::Unregister(engSound* sound)
{
    std::set<engSound*>::node_type node = m_sounds.extract(sound);
    if (!node || m_spareNodes.size() >= kSpareNodes)
        return;
    if (m_spareNodes.capacity() == 0)
        m_spareNodes.reserve(kSpareNodes);
    m_spareNodes.push_back(std::move(node));
}

void engSoundManager::Update()
{
    // A sound's update only gives its channel back; the set does not change underneath.
    for (engSound* sound : m_sounds)
        sound->Update();
}
