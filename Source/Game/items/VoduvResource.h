// A resource definition: one kind of thing the colony can hold in stock, dig out, build or craft,
// read from "data/voduv_resources.xml"; its place in the world's resource table is its index.
// Stand-in: reads and links the name, title, icon path, classes, properties, the block it builds,
// the container link, the planet types and the recipe link, keeps the stock count and makes its
// icon picture. Sprites,
// sounds, descriptions, localisation, yields, colour variants, the drop script, skins, equipment
// behaviours, shop prices and the network messages come with the items subsystem.
#pragma once

#include "Source/Game/render/qoMPImage.h"
#include "core/BaseString.h"
#include "core/HashString.h"
#include "core/Properties.h"
#include "core/ReferenceCount.h"

#include <cstdint>
#include <vector>

class BlockType;
class World;
struct Recipe;
class engXmlNode;

class VoduvResource
{
public:
    // Use codes of the "application" attribute.
    enum Application : int32_t
    {
        kAppNone = 0,
        kAppMining = 1,
        kAppHalfstuff = 2,
        kAppBlock = 3,
        kAppEquip = 4,
        kAppFurniture = 5,
        kAppFood = 6,
        kAppMoney = 7,
    };
    // Equipment class codes of the "class" attribute; 7 is never produced.
    enum ItemClass : int32_t
    {
        kClassHelmet = 0,
        kClassBoots = 1,
        kClassArmor = 2,
        kClassPick = 3,
        kClassAxe = 4,
        kClassWeapon = 5,
        kClassItem = 6,
        kClassNone = 8,
    };
    // What the stock of an unlimited resource reads.
    static constexpr int32_t kUnlimitedStock = 999;

    // Fills the definition from one definition element; the caller has set index.
    void LoadFromXml(engXmlNode element, World* world);
    // Once the whole table is loaded: the container link, and every default planet type when the
    // bindings gave none.
    void LinkAfterLoad(World* world);

    // The stock as the colony sees it: a positive stock of an "infinity_count" resource reads
    // kUnlimitedStock.
    int32_t GetStockCount() const;
    void SetStockCount(int32_t count) { m_stock = count; }
    BlockType* GetBlockType() const { return block; }
    Recipe* GetRecipe() const { return recipe; }
    bool HasProperty(int32_t property) const;
    // The icon picture, made on first use; null without an icon path. Only one picture yet: index
    // 0 is the icon, any other index null.
    qoMPImage* GetImage(int32_t index) const;
    int32_t GetImageCount() const { return imagePath.empty() ? 0 : 1; }
    // The dwarf's equipment slot the item goes into (0 to 7, its class); -1 for a resource that
    // is worn in none.
    int32_t GetEquipSlot() const { return itemClass >= 0 && itemClass < 8 ? itemClass : -1; }
    // Changes this resource's stock through the current world (World::ChangeResourceStock); false
    // when refused or without a world.
    bool ChangeStock(int32_t delta, bool notify);

    // Look-ups over the current world's table; null when out of range or not found.
    static VoduvResource* Get(int32_t index);
    // Null for the empty name.
    static VoduvResource* FindByName(const HashString& name);
    static VoduvResource* FindByHash(uint32_t hash);
    static std::vector<VoduvResource*> ListWithProperty(int32_t property);
    // The definitions with the "diver_helm" property, rebuilt by the world's resource stage.
    static std::vector<VoduvResource*>& DiverHelms();

    Properties properties;
    int32_t index = -1;
    HashString name;
    // The icon picture, "%mod%" expanded.
    String imagePath;
    int32_t application = kAppNone;
    int32_t itemClass = kClassNone;
    // The display name as written (localisation keys are not resolved yet).
    String title;
    // The block type this resource builds ("build"), linked by the block stage.
    HashString buildName;
    int32_t blockIndex = -1;
    BlockType* block = nullptr;
    int32_t extractRatio = 1;
    // The recipe that makes this resource, linked by the recipe stage.
    int32_t recipeIndex = -1;
    Recipe* recipe = nullptr;
    // The definition whose "container_for" names this one; -1 none.
    int32_t linkedResource = -1;
    uint8_t enabled = 1;
    // Listed by the level-up window only while some is in stock (a component handed to the portal).
    bool inStockOnly = false;
    // Known to the player (a product whose recipe was opened). Stand-in: set by whoever makes it
    // known; its use comes with crafting.
    bool known = false;
    // Ids of the planet types on which the resource is offered.
    std::vector<int32_t> planets;
    // The state bytes and counters that the world's state block keeps; their meaning belongs to
    // the colony's stock code.
    uint8_t savedByteA = 0;
    uint8_t savedByteB = 0;
    int32_t savedCounterA = 0;
    int32_t savedCounterB = 0;

private:
    int32_t m_stock = 0;
    mutable Ref<qoMPImage> m_image;
};
