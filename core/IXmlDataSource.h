// How the core data readers reach XML files without depending on the layers above: the game
// installs a source at start-up that reads files through the engine and applies mod overlays.
#pragma once

#include "core/BaseString.h"

#include <tinyxml.h>

#include <memory>

class IXmlDataSource
{
public:
    // Data kinds of the overlay table that core reads.
    static constexpr int kTemplates = 7;
    static constexpr int kCreatures = 12;

    virtual ~IXmlDataSource() = default;

    // Reads and parses one file as it is, without any overlay. False leaves doc without a root.
    virtual bool LoadFile(const String& path, TiXmlDocument& doc) = 0;
    // Builds doc from the game's own files of a data kind, then every enabled mod's, each later
    // file overlaid on what is there. Nothing found leaves doc without a root.
    virtual void LoadMerged(int kind, TiXmlDocument& doc) = 0;

    // The installed source, or null: without one every read finds nothing.
    static IXmlDataSource* Current() { return s_current.get(); }
    static void Install(std::shared_ptr<IXmlDataSource> source) { s_current = std::move(source); }

private:
    static inline std::shared_ptr<IXmlDataSource> s_current;
};
