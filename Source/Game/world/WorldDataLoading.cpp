// The world's data loading stages besides the block table: resources with their planet bindings,
// removed resources, recipes, item templates, masks and layer pictures, images and services.
#include "Source/Game/world/World.h"

#include "Source/Game/buildings/Houses.h"
#include "Source/Game/items/Item.h"
#include "Source/Game/items/Recipe.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/render/Borderer.h"
#include "Source/Game/render/qoMPImage.h"
#include "Source/Game/saves/ModDataSources.h"
#include "Source/Game/saves/ModSystem.h"
#include "Source/Game/saves/RecipeFile.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/IWorldEnvironment.h"
#include "Source/Game/world/PlanetTypes.h"
#include "Source/Game/world/WorldDefinitions.h"
#include "Source/Game/world/WorldMessages.h"
#include "Source/Game/world/WorldVisuals.h"
#include "Tarnex/portable/Portable.h"
#include "Tarnex/src/IEngine.h"
#include "core/CoreServices.h"
#include "core/DataFileReport.h"
#include "core/HashNoCaseSdbm.h"
#include "core/TextFields.h"
#include "core/XmlLoader.h"
#include "core/XmlParam.h"
#include "framework/engBaseObject.h"
#include "framework/engDataPath.h"
#include "framework/engFileSys.h"
#include "framework/engParticleEmitterRef.h"
#include "framework/engParticleManager.h"
#include "framework/engTextFile.h"
#include "framework/engXml.h"

#include <algorithm>
#include <unordered_map>

namespace
{
// The picture name of the crack images, numbered from 1.
constexpr const char* kCrackImage = "gfx/level_tiles/cracks/crack";
// LoadMasks loads this one as image data rather than as an engine image, so it does not go through
// CreateEngineImage.
constexpr const char* kDayNightGradient = "gfx/templates/day_night";
// The position in this list is the slot in the visuals' skyImages that LoadImages fills, so the
// order matters and both arrays must have room for the same entries.
constexpr std::array<const char*, 4> kSkyImages = {"gfx/level_tiles/BG/sky_day", "gfx/level_tiles/BG/sky_storm",
                                                   "gfx/level_tiles/BG/sky_sunset", "gfx/level_tiles/BG/sky_night"};
// As with the sky pictures, position i here becomes markerImages[i].
constexpr std::array<const char*, 3> kMarkerImages = {"gfx/extra/activity_ban", "gfx/extra/lock_ban_up",
                                                      "gfx/level_tiles/map_obj/res_markers/res_bg"};
constexpr const char* kSecondMarkerImage = "gfx/level_tiles/map_obj/res_markers/res_bg2";
// Data-source kinds of the loading stages.
constexpr int kResourcesKind = 0;
constexpr int kRecipesKind = 4;
constexpr int kItemsKind = 6;
// Also used directly as an index into a package's paths, not only as a kind passed to the document
// loaders.
constexpr int kRemovedItemsKind = 10;

// The file as named, else with ".png", else with ".jpg"; empty when none exists.
String ExistingPictureFile(const String& name)
{
    engFileSys* files = engFileSys::Instance();
    for (const char* ending : {"", ".png", ".jpg"})
    {
        // The bare name is tried first, so a name that already carries its ending wins over the
        // same name with another one added: for "a" the order is "a", "a.png", "a.jpg".
        String candidate(std::string(name) + ending);
        if (files->IsFileExist(std::string(candidate)))
            return candidate;
    }
    return String();
}

// Gives -1 when there is no engine. Callers store that value as it is, and the crack loop in
// LoadMasks relies on a negative number to stop.
int32_t CreateEngineImage(const std::string& name)
{
    IEngine* engine = engGetEngine();
    return engine ? engine->CreateImage(Utf8ToWideString(name).c_str(), 0) : -1;
}

// Bit i mod 32 for every character i that is not '0', kept to bits 0-7.
uint8_t DigitMask(const String& text)
{
    // The leftmost character is the lowest bit: "0110" sets bits 1 and 2 and gives 6. An empty
    // text gives 0.
    uint32_t bits = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] != '0')
            bits |= 1u << (i % 32);
    // Characters 8 to 31 set bits that are dropped here, while character 32 wraps round to bit 0
    // and counts again.
    return static_cast<uint8_t>(bits & 0xFFu);
}

void ShowCorruptFile(const String& path)
{
    WorldMessages::Add(String("Error loading xml: " + std::string(path) + " corrupt."), -1);
}
} // namespace

// Builds one document for a data kind: the packages held in dataSources go in first, then the
// enabled mods on top. dataSources must have been filled by LoadVoduvResources before another
// stage calls this.
void World::AssembleDocument(engXml& document, int kind) const
{
    m_data->dataSources.LoadAll(document, kind);
    ModDataSources::LoadEnabledMods(document, kind);
}

void World::LoadVoduvResources(const String& path)
{
    (void)path;
    // Starts from a fresh package list, so packages found by an earlier load do not stay.
    // LoadRecipes and LoadItems read the same list later, which is why the resource stage has to
    // run before them.
    m_data->dataSources = ModDataSources();
    m_data->dataSources.FindPackages(String(), false);
    m_data->resources.clear();
    // Block types point into the table; the block stage links them again.
    for (const std::shared_ptr<BlockType>& type : m_data->blockTypes)
    {
        type->firstDropResource = nullptr;
        type->dropResources.clear();
    }

    engXml document;
    AssembleDocument(document, kResourcesKind);
    // Must come before the loop below, which checks each definition against this list as it is
    // read.
    LoadRemovedResources();
    // From the first "resource" element on, every element is a definition, whatever its name.
    for (engXmlNode e = document.GetRoot().GetChild("resource"); e.IsValid(); e = e.GetNext())
    {
        VoduvResource resource;
        // The index is the place the resource will take if it is kept. A removed one is not
        // pushed, so the next definition gets the same number and index and position stay equal,
        // without gaps.
        resource.index = static_cast<int32_t>(m_data->resources.size());
        resource.LoadFromXml(e, this);
        const bool removed = std::any_of(m_data->removedResources.begin(), m_data->removedResources.end(),
                                         [&](const HashString& n) { return n.Hash() == resource.name.Hash(); });
        if (!removed)
            m_data->resources.push_back(std::move(resource));
    }

    // Saves key each resource's stock by its name: a second definition of a name would take the
    // first one's stock on every load and lose its own.
    std::unordered_map<uint32_t, const VoduvResource*> byKey;
    for (const VoduvResource& r : m_data->resources)
    {
        // The key ignores case, so "Iron" and "iron" collide. emplace leaves an existing entry
        // alone, so the map goes on holding the first definition; the clash is only logged and
        // both resources stay in the table.
        const auto [first, fresh] = byKey.emplace(HashNoCaseSdbm(r.name.Text().c_str()), &r);
        if (!fresh)
            CoreServices::Log(CoreServices::kWarning,
                              "Resources: '" + std::string(r.name.Text()) + "' (entry " + std::to_string(r.index) +
                                  ") has the save key of '" + std::string(first->second->name.Text()) + "' (entry " +
                                  std::to_string(first->second->index) + "): saves give its stock to the first");
    }

    // Needs the finished table, because bindings find their resource by name.
    BindResourcesToPlanets();

    // These are pointers into m_data->resources and the list outlives this call, so it is emptied
    // and refilled on each load, and only after the last push_back, since growth of the vector
    // would move the resources.
    std::vector<VoduvResource*>& diverHelms = VoduvResource::DiverHelms();
    diverHelms.clear();
    for (VoduvResource& r : m_data->resources)
        if (r.HasProperty(Prop_diver_helm))
            diverHelms.push_back(&r);
    // A separate pass, so that every resource has its final index, address and planets before the
    // first one is linked.
    for (VoduvResource& r : m_data->resources)
        r.LinkAfterLoad(this);
}

// Merges the enabled mods' bindings into the game's own file, then adds planet ids to the
// resources named there. If the game's file cannot be loaded, the mods' bindings are not read
// either and the resources keep the planets they had.
void World::BindResourcesToPlanets()
{
    engXml bindings;
    if (!bindings.LoadFile(kResourceBindFile))
    {
        ShowCorruptFile(kResourceBindFile);
        return;
    }
    for (const ModSystem::ModInfo& mod : ModSystem::ScanMods())
    {
        if (!mod.enabled)
            continue;
        engXml overlay;
        // A mod without a binding file is normal, so a failed load here is passed over without a
        // message.
        if (overlay.LoadFile(std::string(ModSystem::GetModPath(mod.name)) + kResourceBindFile))
            ModSystem::MergeXml(bindings.GetRoot(), overlay.GetRoot(), mod.name, false);
    }
    const std::vector<PlanetType>& planets = PlanetTypes::Instance()->GetTypes();
    for (engXmlNode bind = bindings.GetRoot().GetChild("bind"); bind.IsValid(); bind = bind.GetNext())
    {
        // A name with no resource in the table, for instance one taken out by a mod, is skipped.
        const int32_t index = FindResourceIndex(HashString(XmlParam::GetString(bind, "res", String())));
        if (index < 0)
            continue;
        VoduvResource& resource = m_data->resources[static_cast<size_t>(index)];
        // The answer for planets the element does not mention. With no "all" attribute it is true,
        // so an element holding only "res" binds the resource to every planet.
        const bool all = XmlParam::GetBool(bind, "all", true);
        for (const PlanetType& planet : planets)
        {
            const char* planetName = planet.name.Text().c_str();
            // A planet's own attribute overrides "all": with all false and one planet set to true,
            // only that planet is bound; with all true and one set to false, all but that one are.
            const bool bound =
                XmlParam::HasAttribute(bind, planetName) ? XmlParam::GetBool(bind, planetName, false) : all;
            // Several elements may name the same resource. Their planets add up without
            // duplicates, and a later element cannot take away a planet bound by an earlier one.
            if (bound &&
                std::find(resource.planets.begin(), resource.planets.end(), planet.id) == resource.planets.end())
                resource.planets.push_back(planet.id);
        }
    }
}

void World::LoadRemovedResources()
{
    m_data->removedResources.clear();
    for (const ModSystem::ModInfo& mod : ModSystem::ScanMods())
    {
        if (!mod.enabled)
            continue;
        ModDataSources sources;
        sources.FindPackages(mod.name, false);
        for (const ModDataSources::Package& package : sources.Packages())
        {
            engTextFile file(std::string(package.paths[kRemovedItemsKind]), engFile::kRead);
            if (!file.IsOpen())
                continue;
            DataFileReport report(package.paths[kRemovedItemsKind].c_str());
            std::string line;
            int lineNumber = 0;
            bool named = false;
            while (!file.IsEOF())
            {
                file.ReadLine(line, -1);
                ++lineNumber;
                named = named || !line.empty();
                // The line is added as it stands even when it is reported below; the report does
                // not change what is matched.
                m_data->removedResources.push_back(HashString(line));
                // The name is matched whole: another separator or a spreadsheet's quotes keep it
                // from its item.
                if (!IsBareField(line) || line.find_first_of(",;\t") != std::string::npos)
                    report.Skip(lineNumber, "one item name a line, without quotes, tabs or spaces around it");
            }
            // One non-empty line anywhere in the file is enough to count as named.
            report.Finish(named ? "" : "item name");
        }
    }
}

void World::LoadRecipes(const String& path)
{
    (void)path;
    // The products' pointers lead into the recipe list, so they are reset before it is cleared.
    for (VoduvResource& r : m_data->resources)
    {
        r.recipeIndex = -1;
        r.recipe = nullptr;
    }
    m_data->recipes.clear();
    engXml document;
    // The recipe editor's copy in the user folder stands for the game's own first recipe file;
    // the further packages and the mods still overlay it.
    if (RecipeFile::LoadUserCopy(document))
    {
        m_data->dataSources.LoadAll(document, kRecipesKind, 1);
        ModDataSources::LoadEnabledMods(document, kRecipesKind);
    }
    else
        AssembleDocument(document, kRecipesKind);

    std::vector<engXmlNode> elements;
    // The first "recipe" element and every element after it on its level, whatever its name.
    for (engXmlNode e = document.GetRoot().GetChild("recipe"); e.IsValid(); e = e.GetNext())
        elements.push_back(e);
    // Products keep pointers to their recipe: the list must never grow past this room.
    m_data->recipes.reserve(elements.size() + Recipe::kAddedRecipeRoom);
    for (engXmlNode e : elements)
    {
        Recipe recipe;
        // Counts only the recipes kept: if the third element has no valid product, the fourth gets
        // index 2, which is also its position in the list.
        recipe.index = static_cast<int32_t>(m_data->recipes.size());
        recipe.LoadFromXml(e, m_data->resources);
        if (recipe.product < 0 || static_cast<size_t>(recipe.product) >= m_data->resources.size())
            continue;
        m_data->recipes.push_back(std::move(recipe));
        VoduvResource& product = m_data->resources[static_cast<size_t>(m_data->recipes.back().product)];
        // When two recipes make the same product, both stay in the list but the product refers to
        // the later one.
        product.recipeIndex = m_data->recipes.back().index;
        product.recipe = &m_data->recipes.back();
    }
}

void World::LoadItems(const String& path)
{
    (void)path;
    m_data->items.clear();
    engXml document;
    AssembleDocument(document, kItemsKind);
    // Unlike the resource and recipe loops, this one passes over elements with another name.
    for (engXmlNode e = document.GetRoot().GetChild("item"); e.IsValid(); e = e.GetNextNamed("item"))
    {
        Ref<Item> item(new Item());
        item->LoadFromXml(e);
        m_data->items.push_back(std::move(item));
    }
}

void World::LoadMasks(const String& path)
{
    ReleaseMasks();
    engXml document;
    // On failure the method ends here, so the cracks, underground layers, background sets and day
    // and night gradient are not loaded either.
    if (!document.LoadFile(std::string(path)))
    {
        ShowCorruptFile(path);
        return;
    }
    for (engXmlNode e = document.GetRoot().GetChild("mask"); e.IsValid(); e = e.GetNextNamed("mask"))
    {
        const String file = XmlParam::GetString(e, "file", String());
        if (!engDataPath::IsRelative(std::string_view(file.c_str())))
        {
            CoreServices::Log(CoreServices::kWarning, "Masks: refused the picture '" + std::string(file) +
                                                          "': not a relative path inside the data folders");
            continue;
        }
        // The mask is listed even when its image could not be made, so its image number can be -1.
        m_visuals->masks.push_back({XmlParam::GetString(e, "name", String()), CreateEngineImage(std::string(file))});
    }

    for (int n = 1;; ++n)
    {
        // The first missing number ends the series: with crack1 to crack4 present and no crack5,
        // four images are kept, crack1 at position 0.
        const int32_t image = CreateEngineImage(kCrackImage + std::to_string(n));
        if (image < 0)
            break;
        m_visuals->crackImages.push_back(image);
    }

    // The layers come from the shared templates document, not from the file at path, so the
    // templates must be loaded by now.
    const TiXmlElement* root = XmlLoader::Instance()->templates.RootElement();
    engXmlNode layers(root ? root->FirstChildElement("underground_layers") : nullptr);
    for (engXmlNode e = layers.GetFirstChild(); e.IsValid(); e = e.GetNext())
    {
        std::vector<Ref<qoMPImage>> images;
        LoadLayerImages(XmlParam::GetString(e, "file", String()), images);
        UndergroundLayer layer;
        for (Ref<qoMPImage>& image : images)
        {
            LayerImage record;
            // Every picture of a layer gets its own record, each with the properties of the same
            // element.
            record.properties.Parse(e);
            record.image = std::move(image);
            // Taken before the push, the size is the index the record is about to get: with three
            // records in the list the next picture is number 3. Numbers run on across layers.
            layer.images.push_back(static_cast<int32_t>(m_visuals->layerImages.size()));
            m_visuals->layerImages.push_back(std::move(record));
        }
        layer.mask = DigitMask(XmlParam::GetString(e, "mask", String()));
        layer.emptyMask = DigitMask(XmlParam::GetString(e, "empty_mask", String()));
        m_visuals->undergroundLayers.push_back(std::move(layer));
    }
    // The underground layers are the background sets of the level: their pictures are the
    // background ids, the mask the neighbours a tile needs and the empty mask those it must not
    // have. The first supplies the rock behind the ground.
    m_level.backgroundSets.clear();
    for (const UndergroundLayer& layer : m_visuals->undergroundLayers)
    {
        BackgroundSet set;
        // Background ids are 16 bits wide. A higher number would become a different id in the
        // cast, so that picture is left out of the set while the layer still lists it.
        for (int32_t image : layer.images)
            if (image <= INT16_MAX)
                set.ids.push_back(static_cast<int16_t>(image));
        set.required = layer.mask;
        set.excluded = layer.emptyMask;
        m_level.backgroundSets.push_back(std::move(set));
    }

    if (IEngine* engine = engGetEngine())
        m_visuals->dayNightGradient = engine->LoadImageData(Utf8ToWideString(kDayNightGradient).c_str());
}

void World::LoadLayerImages(const String& base, std::vector<Ref<qoMPImage>>& out)
{
    if (base.empty() || !engDataPath::IsRelative(std::string_view(base.c_str())))
    {
        if (!base.empty())
            CoreServices::Log(CoreServices::kWarning, "Underground layers: refused the picture '" + std::string(base) +
                                                          "': not a relative path inside the data folders");
        return;
    }
    // Collects the base name and then its numbered variants: with "rock", "rock1" and "rock2"
    // present and no "rock3", three pictures are taken and a "rock4" is not reached.
    for (int d = 0;; ++d)
    {
        const String file = ExistingPictureFile(d == 0 ? base : String(std::string(base) + std::to_string(d)));
        if (file.empty())
        {
            // The unnumbered picture is optional, so its absence does not end the search; a
            // missing number does.
            if (d == 0)
                continue;
            break;
        }
        // A file that exists but gives no image is left out, and the numbering goes on.
        if (qoMPImage* image = qoMPImage::Create(file))
            out.emplace_back(image);
    }
}

void World::LoadImages()
{
    ReleaseImages();
    for (size_t i = 0; i < kSkyImages.size(); ++i)
        m_visuals->skyImages[i] = CreateEngineImage(kSkyImages[i]);
    for (size_t i = 0; i < kMarkerImages.size(); ++i)
        m_visuals->markerImages[i] = CreateEngineImage(kMarkerImages[i]);
    m_visuals->secondMarkerImage = CreateEngineImage(kSecondMarkerImage);
    m_visuals->snowSurface = Borderer::Instance()->Find(HashString("snow_surface"));
    for (size_t i = 0; i < kEmitterNames.size(); ++i)
    {
        // An emitter that is not found leaves its slot empty, so users of the slots must check
        // before use.
        m_visuals->emitters[i].reset(engParticleManager::Instance()->GetEmitter(kEmitterNames[i]));
        if (m_visuals->emitters[i])
            m_visuals->emitters[i]->Start();
    }
}

void World::InitServices()
{
    // Looks the name up in the block table, which must therefore be loaded first; -1 stands for a
    // block that is not defined.
    auto indexOf = [this](const char* blockName) {
        const BlockType* type = FindBlockTypeByName(HashString(blockName));
        return type ? type->id : -1;
    };
    // These ids are copies taken once. If the block table is loaded again with another order, they
    // have to be looked up again.
    m_data->dirtIndex = indexOf("dirt");
    m_data->sandIndex = indexOf("sand");
    m_data->lavaIndex = indexOf("lava");
    m_data->waterIndex = indexOf("water");
    m_data->houses = new Houses(this);
    m_data->trees = IWorldEnvironment::Get().MakeTrees(*this, m_data->treesOwner);
}
