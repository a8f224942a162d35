// The catalogue of sounds and music: loads each sound file once and shares it, hands out sound
// and music objects, and once a frame lets finished sounds give their channels back.
#pragma once

#include "framework/engBaseObject.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class engMusic;
class engSample;
class engSound;

class engSoundManager : public engBaseObject
{
public:
    // Created on first use; lives until the process ends.
    static engSoundManager* Instance();

    engSoundManager() = default;
    engSoundManager(const engSoundManager&) = delete;
    engSoundManager& operator=(const engSoundManager&) = delete;

    // A new sound of the file, owned by the caller and never null. The name is taken as an
    // ".ogg" file with or without that ending, in any letter case; names that come to the same
    // file share one loaded sample. Without audio, or when the file cannot be loaded (a warning
    // is logged), the sound is empty. The narrow form takes UTF-8.
    std::unique_ptr<engSound> LoadSound(const std::u16string& name);
    std::unique_ptr<engSound> LoadSound(const std::string& name);
    // A new music stream of the file as named (no ending is added), owned by the caller and never
    // null; every call opens its own stream. Empty without audio or when the file cannot be
    // opened (a warning is logged).
    std::unique_ptr<engMusic> LoadMusic(const std::u16string& name);
    std::unique_ptr<engMusic> LoadMusic(const std::string& name);

    // Once a frame: every registered sound gives back a channel that has finished.
    void Update();

    // The catalogue's name of a sound file: the text up to the last ".ogg" (exact case), then
    // ".ogg", all lower-cased.
    static std::u16string NormalizeName(const std::u16string& name);

    size_t SampleCount() const { return m_samples.size(); }
    size_t SoundCount() const { return m_sounds.size(); }

private:
    friend class engSound;
    void Register(engSound* sound);
    void Unregister(engSound* sound);

    // Sounds are owned by whoever asked for them; they register and unregister themselves.
    std::set<engSound*> m_sounds;
    // A sound lives as long as it plays: the nodes of a few unregistered ones serve the next.
    static constexpr size_t kSpareNodes = 16;
    std::vector<std::set<engSound*>::node_type> m_spareNodes;
    std::map<std::u16string, std::unique_ptr<engSample>> m_samples;
    // The samples by the names callers gave in UTF-8, filled as they are met.
    std::map<std::string, engSample*, std::less<>> m_samplesByName;
};
