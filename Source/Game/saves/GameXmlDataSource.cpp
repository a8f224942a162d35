// Reading data files and mod overlays for the core readers.
#include "Source/Game/saves/GameXmlDataSource.h"

#include "Source/Game/saves/ModDataSources.h"
#include "framework/engXml.h"

#include <memory>

// Supplies the core's XML readers with single files or with game data overlaid by mods; LoadFile
// assigns the document even on failure, so callers must check its result.
bool GameXmlDataSource::LoadFile(const String& path, TiXmlDocument& doc)
{
    engXml xml;
    bool ok = xml.LoadFile(path);
    doc = xml.GetDocument();
    return ok;
}

// Game data is loaded first, so the enabled mods are applied on top.
void GameXmlDataSource::LoadMerged(int kind, TiXmlDocument& doc)
{
    engXml merged;
    ModDataSources game;
    game.FindPackages(String(), false);
    game.LoadAll(merged, kind);
    ModDataSources::LoadEnabledMods(merged, kind);
    doc = merged.GetDocument();
}

void GameXmlDataSource::Install() { IXmlDataSource::Install(std::make_shared<GameXmlDataSource>()); }
