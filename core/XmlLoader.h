// The shared data documents: creature definitions (indexed by name, with "from" inheritance) and
// object templates, each built from the game's data files and every enabled mod's.
#pragma once

#include "core/HashString.h"
#include "core/Singleton.h"
#include "core/qoArray.h"

#include <tinyxml.h>

class XmlLoader : public IInstance<XmlLoader>
{
public:
    // Registers itself as the current instance and loads both documents.
    XmlLoader();

    // Builds both documents through the installed XML data source, then the creature index with
    // every "from" resolved. Without a source both documents stay empty.
    void Load();

    // "creature" elements below the root, each with a "name" and optionally a "from".
    TiXmlDocument creatures;
    TiXmlDocument templates;
    // Hashed creature name -> its definition; a lookup of an unknown name gives null (and adds an
    // empty slot). Valid while creatures is unchanged.
    NameIndexedArray<TiXmlElement*> creatureIndex;

private:
    void Resolve(TiXmlElement* root, const qoArray<String>& derivedNames);
};
