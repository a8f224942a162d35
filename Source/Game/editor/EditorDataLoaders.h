// The readers behind the world editor's data loading: one record of each kind from its XML
// element (a resource picker entry, a sound, a planet), the names a document lists, the English
// column of a semicolon text table, and the equipment-skin table. They read what they are given
// and touch no file, so that the editor's loaders, its tests and the fuzz targets share them.
//
// Every input comes from the game's or a mod's files: a missing attribute takes its default, a
// short line is skipped, and nothing here fails.
#pragma once

#include "Source/Game/editor/EditorRecords.h"
#include "Source/Game/tools/SimpleResourceData.h"
#include "Source/Game/world/PlanetTypes.h"
#include "framework/engXmlNode.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

class engXml;

namespace EditorDataLoaders
{
// The attribute's text; the empty text when it is absent.
std::string Attribute(const engXmlNode& element, const char* name);
// A flag attribute: "true" in any letter case or a number other than 0; def when absent.
bool Flag(const engXmlNode& element, const char* name, bool def);

// The lines of a text: line feeds end them, a carriage return before one is dropped, and the
// piece after the last line feed counts only when it holds something.
std::vector<std::string> SplitLines(std::string_view text);
// The fields of a line between the semicolons, empty ones kept.
std::vector<std::string> SplitFields(std::string_view line);

// A resource picker entry of a "resource" element: name, title key ("title" without the "%" at
// either end), mod and build; the English title empty and the icon null (the loader loads it).
Editor::SimpleResourceData ReadResourceEntry(const engXmlNode& element);
// The title key of a "title" text: every "%" removed from both ends.
std::string TitleKey(std::string_view title);

// A sound of a "sound" element: name, the files of "file" (split at ","), mod, the element, its
// "properties"; "pak" only with withPak (the merged list shows it, the open mod's does not).
EditorSound ReadSound(const engXmlNode& element, bool withPak);
// A planet of a "planet" element: id (2 when absent), the hashed name, temp, fauna, default
// (false), landscape ("hills"), local, use and show (true). Its "mod" is not kept.
PlanetType ReadPlanet(const engXmlNode& element);

// The element holding the list "animations" of a document: the root's "animations" child, else
// the root itself when it is named so; invalid when there is neither.
engXmlNode AnimationList(const engXml& document);
// Every child element of the list, read as an animation.
std::vector<EditorAnimationSpine> ReadAnimations(const engXml& document);
// The "sound" children of the root, from the first one on (with every sibling element after it).
std::vector<EditorSound> ReadSounds(const engXml& document, bool withPak);
// The planets of the root's "planets" element, from its first "planet" child on.
std::vector<PlanetType> ReadPlanets(const engXml& document);
// The "name" of every child of the root from its first child of that element name on.
std::vector<std::string> ReadNames(const engXml& document, const char* firstChild);

// The (first column, English text) of every line after the header of a semicolon table whose
// header has a column named exactly "english" and that has a field at that column; nothing
// without that column.
std::vector<std::pair<std::string, std::string>> ReadEnglishColumn(std::string_view text);

// The equipment-skin table: one empty record first, then for every line after the header with at
// least three fields the record (field 0, field 2, field 1); shorter lines are ignored.
std::vector<EditorEquipSkins> ReadEquipSkins(std::string_view text);
} // namespace EditorDataLoaders
