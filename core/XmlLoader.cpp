// Loading the creature definitions and object templates, and resolving "from" inheritance.
#include "core/XmlLoader.h"

#include "core/IXmlDataSource.h"
#include "core/XmlOverlay.h"

#include <set>

XmlLoader::XmlLoader() { Load(); }

void XmlLoader::Load()
{
    templates.Clear();
    creatures.Clear();
    if (IXmlDataSource* source = IXmlDataSource::Current())
    {
        source->LoadMerged(IXmlDataSource::kTemplates, templates);
        source->LoadMerged(IXmlDataSource::kCreatures, creatures);
    }
    TiXmlElement* root = creatures.RootElement();
    if (!root)
        return;

    creatureIndex.Clear();
    qoArray<String> derivedNames;
    std::set<uint32_t> listed;
    for (TiXmlElement* e = root->FirstChildElement("creature"); e; e = e->NextSiblingElement("creature"))
    {
        const char* name = e->Attribute("name");
        HashString key(name ? name : "");
        // A later definition of the same name takes the slot; the earlier one stays in the document.
        creatureIndex[key] = e;
        const char* from = e->Attribute("from");
        // A name defined twice with "from" is still resolved only once.
        if (from && *from && listed.insert(key.Hash()).second)
            derivedNames.push_back(String(name ? name : ""));
    }
    Resolve(root, derivedNames);
}

void XmlLoader::Resolve(TiXmlElement* root, const qoArray<String>& derivedNames)
{
    // Each derived name is resolved once, in document order; a parent that is derived itself
    // contributes its resolved form only when it came earlier, so circles end.
    for (const String& name : derivedNames)
    {
        TiXmlElement* derived = creatureIndex[HashString(name)];
        const char* from = derived ? derived->Attribute("from") : nullptr;
        // A later definition of the name that inherits nothing stays as written.
        if (!from || !*from)
            continue;
        TiXmlElement* parent = creatureIndex[HashString(from)];

        TiXmlNode* added = root->InsertEndChild(TiXmlElement("creature"));
        TiXmlElement* resolved = added ? added->ToElement() : nullptr;
        if (!resolved)
            continue;
        if (parent)
            *resolved = *parent;
        resolved->SetAttribute("name", name.c_str());
        XmlOverlay::Merge(resolved, derived, String(), false);

        root->RemoveChild(derived);
        creatureIndex[HashString(name)] = resolved;
    }
}
