// The data packages of one source (the game's own data or one mod) and their overlay onto a
// document, kind by kind.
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
    void FindPackages(const String& modName, bool readNames);
    // Appends a package numbered one above the highest present (1 when there is none or only
    // package 0) with the source's mod name and its paths, without looking at its files; its
    // position in Packages().
    size_t AddPackage();
    // Applies every package's file of a kind to the document, in package order: the first file
    // read is loaded into it, every later one overlaid on it.
    // firstPackage skips the packages before it (a document that holds their content already).
    void LoadAll(engXml& document, int kind, size_t firstPackage = 0) const;
    // Applies a kind of file of every enabled mod, in mod-list order, each mod's packages found
    // afresh: what follows the game's own sources when a data document is assembled.
    static void LoadEnabledMods(engXml& document, int kind);

    // Every top-level element of the document that lacks the attribute gets it (an empty value
    // as well); the others keep theirs.
    static void StampAttribute(engXml& document, const char* name, const String& value);
    // Applies the package's file of the kind: loaded into an empty document (stamped with "dlc"
    // and "pak", not tagged), otherwise loaded apart, stamped and merged in under the package's
    // mod name. A missing, empty or unparsable file changes nothing.
    void ApplySource(engXml& document, int kind, const Package& package) const;

    // Forgets every package (and the current one), so that the next FindPackages looks again.
    void ClearPackages();
    // The package at the position becomes the current one (a copy); nothing outside the list.
    void SetCurrent(size_t position);

    const std::vector<Package>& Packages() const { return m_packages; }
    // The package the world editor edits: a copy of the first package, taken when the packages
    // were found, or the one chosen since.
    const Package& Current() const { return m_current; }
    const String& ModName() const { return m_modName; }

private:
    std::vector<Package> m_packages;
    Package m_current;
    String m_modName;
};
