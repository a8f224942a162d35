// The data packages of one source (the game's own data or one mod) and their overlay onto a
// document, kind by kind.
// Stand-in: finds packages and applies them; the world editor adds its packages once built.
#pragma once

#include "core/BaseString.h"

#include <cstdint>
#include <vector>

class engXml;

class ModDataSources
{
public:
    static constexpr int kKindCount = 16;
    static constexpr int kMaxPackages = 20;

    // One numbered set of data files of a source: package 0 has the plain names, package n the
    // names with "_n" before the extension.
    struct Package
    {
        int32_t index = 0;
        // The "name" of the root of its resources file when names were asked for.
        String name;
        String paths[kKindCount];
        String modName;
    };

    // The file pattern of a kind ("%s" stands for the package suffix); null outside the table.
    static const char* KindPattern(int kind);

    // Finds the packages of a mod (the empty name or "default": the game's own data), numbered
    // without gaps from 0 while the package's resources file exists. Does nothing when packages
    // were found already.
    void LoadMerged(const String& modName, bool readNames);
    // Applies every package's file of a kind to the document, in package order: the first file
    // read is loaded into it, every later one overlaid on it.
    // firstPackage skips the packages before it (a document that holds their content already).
    void LoadAll(engXml& document, int kind, size_t firstPackage = 0) const;
    // Applies a kind of file of every enabled mod, in mod-list order, each mod's packages found
    // afresh: what follows the game's own sources when a data document is assembled.
    static void LoadEnabledMods(engXml& document, int kind);

    const std::vector<Package>& Packages() const { return m_packages; }

private:
    void ApplySource(engXml& document, int kind, const Package& package) const;

    std::vector<Package> m_packages;
};
