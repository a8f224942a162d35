// Loading the creature definitions and object templates, and resolving "from" inheritance.
#include "core/XmlLoader.h"

#include "core/IXmlDataSource.h"
#include "core/XmlOverlay.h"

XmlLoader::XmlLoader()
{
    Load();
}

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
    for (TiXmlElement* e = root->FirstChildElement("creature"); e; e = e->NextSiblingElement("creature"))
    {
        const char* name = e->Attribute("name");
        // A later definition of the same name takes the slot; the earlier one stays in the document.
        creatureIndex[HashString(name ? name : "")] = e;
        const char* from = e->Attribute("from");
        if (from && *from)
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
        if (!derived)
            continue;
        const char* from = derived->Attribute("from");
        TiXmlElement* parent = creatureIndex[HashString(from ? from : "")];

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
