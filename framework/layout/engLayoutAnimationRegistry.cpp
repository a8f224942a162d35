// Named layout animations and easing functions, and the reading of the animation files.
#include "framework/layout/engLayoutAnimationRegistry.h"

#include "Tarnex/portable/Portable.h"
#include "framework/engFileSys.h"
#include "framework/engLog.h"
#include "framework/engXml.h"

#include <cmath>

// Keeps animations and easings in two vectors, each with a map from a name's hash to the index in
// its vector. Entries are replaced in place and never removed, so an index once handed out stays
// valid. The first call builds the object with its easings and then reads the files; each element
// passes through LoadAnimation to ReadAnimation, which builds and checks it, and on to
// RegisterAnimation, which takes ownership.
engLayoutAnimationRegistry* engLayoutAnimationRegistry::Instance()
{
    // Set before the files are read: reading them looks easings up here.
    static engLayoutAnimationRegistry* s_instance = nullptr;
    if (!s_instance)
    {
        s_instance = new engLayoutAnimationRegistry();
        s_instance->LoadAnimations();
    }
    return s_instance;
}

engLayoutAnimationRegistry::engLayoutAnimationRegistry()
{
    for (const engLayoutEasing::Named& easing : engLayoutEasing::kStandard)
        AddEasing(easing.name, easing.function);
}

int engLayoutAnimationRegistry::FindAnimation(std::string_view name) const
{
    if (name.empty())
        return -1;
    auto it = m_index.find(HashName(name));
    return it == m_index.end() ? -1 : it->second;
}

engLayoutAnimation* engLayoutAnimationRegistry::GetRegisteredAnimation(int index) const
{
    if (index < 0 || index >= GetAnimationCount())
        return nullptr;
    return m_animations[static_cast<size_t>(index)].get();
}

// Replacing destroys the animation held before, so a pointer from GetRegisteredAnimation must not
// be kept across a registration of the same name; the index can be.
int engLayoutAnimationRegistry::RegisterAnimation(std::string_view name, engLayoutAnimation* animation)
{
    // Owned from the first line, so that the early return below deletes an animation that comes
    // with an empty name.
    std::unique_ptr<engLayoutAnimation> owned(animation);
    if (name.empty() || !owned)
        return -1;
    owned->SetName(HashString(name));
    const int existing = FindAnimation(name);
    if (existing >= 0)
    {
        m_animations[static_cast<size_t>(existing)] = std::move(owned);
        return existing;
    }
    // The count before the push is the index the new animation will have, so the map entry and the
    // vector position agree.
    const int index = GetAnimationCount();
    m_index[HashName(name)] = index;
    m_animations.push_back(std::move(owned));
    return index;
}

engLayoutAnimationRegistry::Easing engLayoutAnimationRegistry::FindEasing(std::string_view name) const
{
    auto it = name.empty() ? m_easingIndex.end() : m_easingIndex.find(HashName(name));
    return it == m_easingIndex.end() ? engLayoutEasing::Linear : m_easings[static_cast<size_t>(it->second)].function;
}

// Searches in order of registration, so a function added under two names gives the earlier one.
std::string engLayoutAnimationRegistry::EasingName(Easing easing) const
{
    for (const NamedEasing& named : m_easings)
        if (named.function == easing)
            return named.name;
    return std::string();
}

// Replacing an easing keeps its index and the spelling of its first registration, which is what
// EasingName returns.
void engLayoutAnimationRegistry::AddEasing(std::string_view name, Easing easing)
{
    if (!easing || name.empty())
        return;
    auto it = m_easingIndex.find(HashName(name));
    if (it != m_easingIndex.end())
    {
        m_easings[static_cast<size_t>(it->second)].function = easing;
        return;
    }
    m_easingIndex[HashName(name)] = GetEasingCount();
    m_easings.push_back({std::string(name), easing});
}

std::unique_ptr<engLayoutAnimation>
engLayoutAnimationRegistry::ReadAnimation(const engXmlNode& element, std::string_view name, std::string_view source)
{
    auto animation = std::make_unique<engLayoutAnimation>();
    animation->SetName(HashString(name));
    animation->LoadXml(element, source);
    // An animation of no length is kept: it sets its tracks at once and ends at the next update.
    // One whose length is not a finite number would never end.
    if (!std::isfinite(animation->GetDuration()))
    {
        engLog::Instance()->Write(engLogMessage(engLogWarning, "engLayoutAnimationRegistry: animation '" +
                                                                   std::string(name) + "' of '" + std::string(source) +
                                                                   "' has no finite duration; skipped"));
        return nullptr;
    }
    return animation;
}

int engLayoutAnimationRegistry::LoadAnimation(const engXmlNode& element, std::string_view name, std::string_view source)
{
    std::unique_ptr<engLayoutAnimation> animation = ReadAnimation(element, name, source);
    // RegisterAnimation takes the released pointer even when it refuses the name, so nothing is
    // left to delete here.
    if (!animation || RegisterAnimation(name, animation.release()) < 0)
        return 0;
    return 1;
}

void engLayoutAnimationRegistry::LoadAnimations()
{
    // With no engine, Instance still returns a registry holding the standard easings, and does not
    // try the files again; LoadAnimations has to be called once the engine exists.
    if (!engGetEngine())
        return;
    engFileSys* files = engFileSys::Instance();
    if (files->IsFileExist(std::string(kListFile)))
    {
        engXml xml;
        if (xml.LoadFile(std::string(kListFile)))
            for (engXmlNode element = xml.GetRoot().GetFirstChild(); element.IsValid(); element = element.GetNext())
                LoadAnimation(element, element.GetName(), kListFile);
    }
    // Read after the list file, so for a name found in both places the animation of the folder is
    // the one that stays.
    for (const std::string& file : files->FindFiles(std::string(kFolder) + "*.xml", 0))
    {
        // The extension alone takes four characters: "fade.xml" has eight and gives the name
        // "fade", while a bare ".xml" would give an empty one.
        if (file.size() <= 4)
            continue;
        const std::string path = kFolder + file;
        engXml xml;
        if (xml.LoadFile(path) && xml.GetRoot().IsValid())
            LoadAnimation(xml.GetRoot(), std::string_view(file).substr(0, file.size() - 4), path);
    }
}
