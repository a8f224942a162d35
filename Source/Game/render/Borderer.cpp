// The catalogue of block border definitions: reading the files, resolving imports, look-ups.
#include "Source/Game/render/Borderer.h"

#include "Source/Game/saves/ModDataSources.h"
#include "core/XmlParam.h"
#include "framework/engXml.h"
#include "framework/engXmlNode.h"

#include <set>
#include <string>

namespace
{
// The document of every border file: the game's, then each enabled mod's.
void AssembleBorders(engXml& document)
{
    ModDataSources game;
    game.FindPackages(String(), false);
    game.LoadAll(document, Borderer::kBordersKind);
    ModDataSources::LoadEnabledMods(document, Borderer::kBordersKind);
}

bool SameText(const String& a, const String& b)
{
    // Characters are compared through HashName one by one, so two letters count as equal exactly
    // when the name hash treats them alike. This keeps the text check in step with the hash check
    // in Find.
    const std::string x = a.c_str(), y = b.c_str();
    if (x.size() != y.size())
        return false;
    for (size_t i = 0; i < x.size(); ++i)
        if (HashName(std::string_view(&x[i], 1)) != HashName(std::string_view(&y[i], 1)))
            return false;
    return true;
}
} // namespace

Borderer::Borderer() { Load(); }

Borderer::~Borderer() = default;

void Borderer::Load()
{
    engXml document;
    AssembleBorders(document);
    m_borders.clear();
    Fill(document.GetRoot().Element(), false);
}

void Borderer::Reload()
{
    engXml document;
    AssembleBorders(document);
    // The list is not cleared here: Fill looks each border up by name and loads into the same
    // object, so pointers handed out by Find still refer to it.
    Fill(document.GetRoot().Element(), true);
}

void Borderer::LoadFrom(const TiXmlElement* root)
{
    m_borders.clear();
    Fill(root, false);
}

void Borderer::Fill(const TiXmlElement* root, bool reuse)
{
    for (const TiXmlElement* e = root ? root->FirstChildElement("border") : nullptr; e;
         e = e->NextSiblingElement("border"))
    {
        const HashString name(XmlParam::GetString(e, "name", String()));
        Border* border = reuse ? Find(name) : nullptr;
        if (!border)
        {
            m_borders.push_back(Ref<Border>(new Border(name)));
            border = m_borders.back().Get();
        }
        border->Load(e);
    }
    // Imports come last, because Border::Load empties the layer list and would throw away layers
    // that were added earlier.
    ResolveImports(root);
}

void Borderer::ResolveImports(const TiXmlElement* root)
{
    if (!root)
        return;
    // Layers are taken from the XML of the named border, not from its loaded object. The order of
    // the borders therefore does not matter, and an import is not followed further: if A imports B
    // and B imports C, A gets only the layers written in B.
    for (const Ref<Border>& border : m_borders)
    {
        if (border->GetImport().empty())
            continue;
        const TiXmlElement* source = nullptr;
        for (const TiXmlElement* e = root->FirstChildElement("border"); e && !source;
             e = e->NextSiblingElement("border"))
            if (XmlParam::GetString(e, "name", String()) == border->GetImport())
                source = e;
        const TiXmlElement* layers = source ? source->FirstChildElement("layers") : nullptr;
        if (!layers)
            continue;
        std::set<std::string> excluded;
        const std::string exclude = border->GetExclude().c_str();
        // Splits the list at commas and skips empty pieces: "a,,b" gives "a" and "b". Spaces are
        // kept as part of a name. As no empty name gets in, a layer without a name is always
        // imported.
        for (size_t start = 0; start <= exclude.size();)
        {
            const size_t end = std::min(exclude.find(',', start), exclude.size());
            if (end > start)
                excluded.insert(exclude.substr(start, end - start));
            start = end + 1;
        }
        // Imported pictures lie in the import folder; the separator is the data's own.
        const String prefix =
            border->GetImportPath().empty() ? String() : String(std::string(border->GetImportPath().c_str()) + "\\");
        // Reading the element anew, rather than copying a loaded layer, lets the prefix go in
        // front of each path: the folder "snow" and the file "a.png" give "snow\a.png". Imported
        // layers follow the border's own.
        for (const TiXmlElement* e = layers->FirstChildElement("layer"); e; e = e->NextSiblingElement("layer"))
            if (!excluded.count(std::string(XmlParam::GetString(e, "name", String()).c_str())))
                border->GetLayers().push_back(Border::ReadLayer(e, prefix));
    }
}

Border* Borderer::Find(const HashString& name) const
{
    if (name.Text().empty())
        return nullptr;
    // The hash rules out most names cheaply, and the text comparison guards against two names
    // sharing a hash. The first match in the list wins.
    for (const Ref<Border>& border : m_borders)
        if (border->GetName().Hash() == name.Hash() && SameText(border->GetName().Text(), name.Text()))
            return border.Get();
    return nullptr;
}
