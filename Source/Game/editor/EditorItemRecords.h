// The items editor's records of one package: its resources, recipes, blocks and entity items read
// into four documents, one record per "resource" element with its recipe, its block and the item
// that block places, and the English texts of the package's resource texts file.
//
// The record's block `name` is the resource's "build" (the block's name once found); its unnamed
// fields hold: `names` the block's image files, `text0` its "atlas",
// `text1` its type, `flag0` read-only, `flag1` the type taken from its children. A record's
// `texts` are its recipe's ingredients, slots 1 to 9.
#pragma once

#include "Source/Game/editor/EditorRecords.h"
#include "Source/Game/editor/PropertySchemas.h"
#include "Source/Game/saves/ModDataSources.h"
#include "framework/engXml.h"

#include <string>
#include <vector>

namespace EditorItemRecords
{
// The package's files read into the documents (resources, recipes, blocks, items), each through
// the package sources so that its top-level elements carry the package's name. A document whose
// file is missing or does not parse is logged and starts empty: a declaration and a root "root".
void LoadDocuments(const ModDataSources& sources, const ModDataSources::Package& package, engXml& resources,
                   engXml& recipes, engXml& blocks, engXml& items);

// A text key with its "%" marks removed: a trailing one, else a leading one, while any is left.
std::string TrimPercentMarks(std::string key);

// The records built from the four loaded documents, appended in resource order: resources with
// their property values, then the first record of each recipe's product gets the recipe, each
// record building a block gets that block, each record whose block places an item gets the item.
void BuildRecords(engXml& resources, engXml& recipes, engXml& blocks, engXml& items,
                  const std::vector<EditorPropertySet>& itemSchema, const std::vector<EditorPropertySet>& blockSchema,
                  const std::vector<EditorPropertySet>& entitySchema, std::vector<EditorResourceData>& records);
} // namespace EditorItemRecords
