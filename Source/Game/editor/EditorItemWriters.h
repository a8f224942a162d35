// The items editor's record writers: what each record puts back into its elements of the four
// package documents. The resource's values and the recipe's ingredients are written when a panel
// changes them; the skin, the block (with the pieces of its type) and the entity item when the
// package is saved. Every writer does nothing on an invalid element; setting an attribute keeps
// its place, a new child goes after the existing ones.
#pragma once

#include "Source/Game/editor/EditorRecords.h"

#include <string>
#include <vector>

namespace EditorItemWriters
{
// A value as an item of a "properties" list: the name alone when its value is empty, else
// "name=value".
std::string PropertyItem(const EditorPropertyData& value);
// The own-attribute values: a disabled or empty one removes its attribute, any other sets it.
void WriteOwnAttributes(engXmlNode element, const std::vector<EditorPropertyData>& values);
// The first "params" child removed; the enabled, non-empty parameter values in a new one.
void WriteParams(engXmlNode element, const std::vector<EditorPropertyData>& values);

// The resource element: "properties" from the enabled list values, the own attributes, the
// parameters; the record marked changed.
void WriteProperties(EditorResourceData& record);
// The recipe's "ingredients" from the filled slots ("id-slot" joined by ","); the record marked
// changed.
void WriteIngredients(EditorResourceData& record);
// The resource element's "pak" removed, its "skin" child written or removed by the equipment
// type, a "file" child without a path removed.
void WriteSkin(EditorResourceData& record);

// The names a block's or item's list values never give to its "properties" (the draw settings
// and the fixed texts of roofs and bridges come from elsewhere, "two_layers" from nowhere).
bool IsDrawSettingName(const std::string& name);
// The block element and the pieces of its type, its properties and its drops; nothing for a
// read-only block.
void WriteBlockElement(EditorResourceBlock& block);
// The block's "properties" (its list values, its draw settings, the fixed texts of roofs and
// bridges), own attributes and parameters.
void WriteBlockProperties(EditorResourceBlock& block);
// The entity's item element: its properties, attributes, parameters, states, images and sounds;
// nothing when the block places no item.
void WriteEntityElement(EditorEntityInstance& entity);
// The item's "properties" (list values and draw settings) and own attributes.
void WriteEntityProperties(EditorEntityInstance& entity);

// The entries the collection editor writes: a skeletal animation's element named after it with
// its path, json, scale, mirror and offset; a sound's name, files and properties.
void WriteSpineElement(EditorAnimationSpine& entry);
void WriteSoundElement(EditorSound& entry);
} // namespace EditorItemWriters
