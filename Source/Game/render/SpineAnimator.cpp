// The skeletal-animation catalogue: loading, look-ups, instances and their per-frame update.
#include "Source/Game/render/SpineAnimator.h"

#include "Source/Game/render/SpineAnimation.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/render/SpineAttachmentLoader.h"
#include "Source/Game/saves/ModDataSources.h"
#include "core/CoreServices.h"
#include "core/DataFileReport.h"
#include "core/TextFields.h"
#include "core/TextLines.h"
#include "core/UpdateTrace.h"
#include "core/XmlParam.h"
#include "framework/engTextFile.h"
#include "framework/engXml.h"

#include <algorithm>
#include <string_view>
#include <tinyxml.h>

namespace
{
// How far ahead of the instance being updated the next ones are fetched.
constexpr size_t kSpineUpdateFetchAhead = 4;
} // namespace

SpineAnimator::SpineAnimator() { Load(); }

SpineAnimator::~SpineAnimator()
{
    m_equipSkins.clear();
    m_entities.clear();
    m_resources.clear();
}

void SpineAnimator::Load()
{
    LoadEquipSkins();
    m_resources.clear();
    engXml document;
    ModDataSources game;
    game.FindPackages(String(), false);
    game.LoadAll(document, kDataKind);
    ModDataSources::LoadEnabledMods(document, kDataKind);
    const TiXmlElement* root = document.GetRoot().Element();
    if (root)
        LoadFrom(root);
}

void SpineAnimator::LoadFrom(const TiXmlElement* root)
{
    // The document's root may itself be the list (the game's file, with the mods' lists laid
    // over it as children); else the list is its "animations" child.
    const TiXmlElement* list =
        root && std::string_view(root->Value()) == "animations" ? root : XmlParam::FindByPath(root, "animations");
    if (!list)
        return;
    LoadEntries(list);
}

void SpineAnimator::LoadEntries(const TiXmlElement* list)
{
    for (const TiXmlElement* e = list->FirstChildElement(); e; e = e->NextSiblingElement())
    {
        if (e->FirstChildElement("disabled"))
            continue;
        // A mod's file keeps its entries in an "animations" list under its own root; laid over
        // the game's list that list becomes one of its children, and its entries count after
        // the game's (read as one entry, it hid every other skeleton of the game).
        if (std::string_view(e->Value()) == "animations")
        {
            LoadEntries(e);
            continue;
        }
        Ref<SpineAnimation> resource(new SpineAnimation());
        resource->LoadFromXml(e);
        m_resources.push_back(resource);
    }
}

void SpineAnimator::LoadEquipSkins()
{
    m_equipSkins.clear();
    engTextFile file(std::string(kEquipSkinsFile), engFile::kRead);
    if (!file.IsOpen())
        return;
    std::string text, line;
    while (!file.IsEOF())
    {
        file.ReadLine(line, -1);
        text += line;
        text += '\n';
    }
    ReadEquipSkins(text);
}

void SpineAnimator::ReadEquipSkins(const std::string& text)
{
    m_equipSkins.clear();
    DataFileReport report(kEquipSkinsFile);
    TextLines lines(text);
    std::string_view line;
    lines.Next(line); // the header
    std::vector<std::string_view> fields;
    while (lines.Next(line))
    {
        fields.clear();
        size_t start = 0;
        while (true)
        {
            const size_t cut = line.find(';', start);
            fields.push_back(line.substr(start, cut == std::string_view::npos ? std::string_view::npos : cut - start));
            if (cut == std::string_view::npos)
                break;
            start = cut + 1;
        }
        if (fields.size() >= 3)
        {
            m_equipSkins.push_back({std::string(fields[0]), std::string(fields[2]), std::string(fields[1])});
            // The names are matched exactly: a spreadsheet's quotes or a tab keep them from it.
            if (!IsBareField(fields[0]) || !IsBareField(fields[1]) || !IsBareField(fields[2]))
                report.Skip(lines.LineNumber(), "names without quotes, tabs or spaces around them");
        }
        else if (line.find_first_not_of(" \t") != std::string_view::npos)
        {
            report.Skip(lines.LineNumber(), "3 fields separated by ';': name;male skin;female skin");
        }
    }
    report.Finish(m_equipSkins.empty() ? "skin row" : "");
}

SpineAnimation* SpineAnimator::FindResource(const HashString& name) const
{
    if (name.Text().empty())
        return nullptr;
    for (const Ref<SpineAnimation>& resource : m_resources)
        if (resource->name.Hash() == name.Hash())
            return resource.Get();
    return nullptr;
}

Ref<SpineAnimationEntity> SpineAnimator::CreateEntity(const HashString& name, int32_t doNotRegister)
{
    return CreateEntityFromResource(FindResource(name), doNotRegister);
}

Ref<SpineAnimationEntity> SpineAnimator::CreateEntityFromResource(SpineAnimation* resource, int32_t doNotRegister)
{
    if (!resource)
        return Ref<SpineAnimationEntity>();
    Ref<SpineAnimationEntity> entity(new SpineAnimationEntity(resource));
    if (!doNotRegister)
        m_entities.push_back(entity.Get());
    return entity;
}

Ref<SpineAnimationEntity> SpineAnimator::CreateEntityByName(const std::string& name, int32_t doNotRegister)
{
    const HashString hashed(name);
    if (name.empty())
        return Ref<SpineAnimationEntity>();
    if (SpineAnimation* resource = FindResource(hashed))
        return CreateEntityFromResource(resource, doNotRegister);
    Ref<SpineAnimation> fromPath(new SpineAnimation());
    fromPath->InitFromPath(name);
    if (!fromPath->Exists())
        return Ref<SpineAnimationEntity>();
    return CreateEntityFromResource(fromPath.Get(), doNotRegister);
}

void SpineAnimator::Update(float dt)
{
    UpdateTrace::Record("SpineAnimator", dt);
    // The size is read again after every step: an instance may be destroyed by another's events.
    for (size_t i = 0; i < m_entities.size(); ++i)
    {
        // The instances lie apart in memory: the next ones' first fields are asked for early.
        if (i + kSpineUpdateFetchAhead < m_entities.size())
            m_entities[i + kSpineUpdateFetchAhead]->PrefetchUpdateFields();
        m_entities[i]->Update(dt, false);
    }
}

void SpineAnimator::RemoveEntity(SpineAnimationEntity* entity)
{
    const auto it = std::find(m_entities.begin(), m_entities.end(), entity);
    if (it != m_entities.end())
        m_entities.erase(it);
}

void SpineAnimator::UnloadImages()
{
    for (const Ref<SpineAnimation>& resource : m_resources)
        resource->UnloadImages();
}

void SpineAnimator::LoadSkeletons()
{
    for (const Ref<SpineAnimation>& resource : m_resources)
        if (resource->EnsureSkeletonData())
            SpineAttachmentLoader::LoadPictures(*resource->GetSkeletonData());
}
