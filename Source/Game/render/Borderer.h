// The catalogue of block border definitions: "data/borders.xml" of the game, then each enabled
// mod's "data/borders%s.xml", found by name.
#pragma once

#include "Source/Game/render/Border.h"
#include "core/HashString.h"
#include "core/Singleton.h"

#include <vector>

class TiXmlElement;

class Borderer : public IInstance<Borderer>
{
public:
    // The data kind of the border files in the mod overlay table.
    static constexpr int kBordersKind = 15;

    // Loads the definitions.
    Borderer();
    // Tag for a catalogue that starts empty (tests and tools fill it with LoadFrom).
    struct Empty
    {
    };
    explicit Borderer(Empty) {}
    ~Borderer() override;

    // Reads every definition afresh: the game's files, then every enabled mod's.
    void Load();
    // Reads the files again into the borders already made (the same objects, so that block types
    // keep their links); a definition that is new is appended.
    void Reload();
    // Replaces the catalogue by the "border" children of a root element, then resolves imports.
    void LoadFrom(const TiXmlElement* root);
    // The border whose name matches (hash and text, ignoring case); null for an empty name or none.
    Border* Find(const HashString& name) const;
    const std::vector<Ref<Border>>& GetBorders() const { return m_borders; }

private:
    void Fill(const TiXmlElement* root, bool reuse);
    // Adds the layers each border imports from the element of the border it names.
    void ResolveImports(const TiXmlElement* root);

    std::vector<Ref<Border>> m_borders;
};
