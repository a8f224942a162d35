// The game's XML data source for the core readers: files through the engine's file system, data
// kinds assembled from the game's packages and then every enabled mod's.
#pragma once

#include "core/IXmlDataSource.h"

class GameXmlDataSource : public IXmlDataSource
{
public:
    bool LoadFile(const String& path, TiXmlDocument& doc) override;
    void LoadMerged(int kind, TiXmlDocument& doc) override;

    // Makes a new instance the source of the core readers (Config, XmlLoader).
    static void Install();
};
