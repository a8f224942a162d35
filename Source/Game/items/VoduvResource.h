// A resource definition: one kind of thing the colony can hold in stock, dig out, build, craft,
// wear, eat, buy or read, read from "data/voduv_resources.xml"; its place in the world's resource
// table is its index. Besides the type data each definition keeps the colony's stock of it, its
// shop price state, its icon sprites, its hit sounds, its drop snippet and its planet types, and
// sends the two stock messages of the second network layer.
#pragma once

#include "Source/Game/items/Recipe.h"
#include "Source/Game/objects/BehaviourSetDesc.h"
#include "Source/Game/render/MaskSprite.h"
#include "Source/Game/render/qoMPImage.h"
#include "core/BaseString.h"
#include "core/HashString.h"
#include "core/ParamMap.h"
#include "core/Properties.h"
#include "core/ReferenceCount.h"

#include <cstdint>
#include <string>
#include <vector>

class BlockType;
class DynamicEntity;
class World;
class engXmlNode;
struct CellPos;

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
    // The stock messages of the second network layer: id, size in bytes.
    static constexpr uint8_t kStockChangeMessage = 75;
    static constexpr size_t kStockChangeSize = 17;
    static constexpr uint8_t kStockStateMessage = 77;
    static constexpr size_t kStockStateSize = 15;
    // The folder that a drop snippet's "script" file name is relative to.
    static constexpr const char* kScriptFolder = "scripts";

    // One piece a dropped entity of this resource breaks into after a long fall ("resource").
    struct Yield
    {
        int32_t resource = -1;
        int32_t count = 1;
        // Percent.
        float chance = 100.0f;
    };
    // One entry of an amount list (ParseAmountList).
    struct AmountEntry
    {
        // -1 when no definition has the name.
        int32_t resource = -1;
        int32_t minimum = 0;
        int32_t maximum = 0;
        // Percent.
        int32_t chance = 100;
    };

    // Empty texts and containers, -1 and none for the links, 0 for the counts.
    VoduvResource();
    // Copies share the sprite objects and own their containers.
    VoduvResource(const VoduvResource&) = default;
    VoduvResource& operator=(const VoduvResource&) = default;
    VoduvResource(VoduvResource&&) = default;
    VoduvResource& operator=(VoduvResource&&) = default;

    // ---- Loading ----
    // Fills the definition from one definition element; the caller has set index. A "colors"
    // child with more than one colour appends a variant of this definition per further colour to
    // world's table first (named name_0, name_1 ...), and index then names the slot after them.
    void LoadFromXml(engXmlNode element, World* world);
    // Makes icon and sprites anew from the element: the icon always, each "file" child whose
    // picture loads after it.
    void LoadSprites(engXmlNode element);
    // The title and description from their localisation keys, with the title's suffixes; a
    // technology scroll whose recipe's technology exists is titled "TechScroll" with that
    // technology's title. Called again when the language changes and when a scroll is linked to a
    // technology.
    void LocalizeTexts();
    // Once the whole table is loaded: the container link, and every default planet type when the
    // bindings gave none.
    void LinkAfterLoad(World* world);
    // A new game's state of the definition: no stock, nothing shared, bought or pending, marked
    // new and never collected.
    void ResetGameState();

    // ---- Stock ----
    // The stock as the colony sees it: in a game of the second network layer the shared-warehouse
    // and creative rules first; then a positive stock of an "infinity_count" resource reads
    // kUnlimitedStock, and any other the stored count.
    int32_t GetStockCount() const;
    void SetStockCount(int32_t count);
    // World::ChangeResourceStock of this definition through the current world; false when refused
    // or without a world.
    bool ChangeStock(int32_t amount, bool notify);
    // Whether the resource counts as present in unlimited amount.
    bool IsUnlimited() const;
    // The shared warehouse's count less what was asked of it and not yet confirmed.
    int32_t GetAvailableCount() const { return sharedCount - sharedPending; }
    // Some of it in the shared warehouse while a game of the second network layer runs.
    bool HasSharedStock() const;
    // Clears neverCollected unless the resource is a "library_book"; whether it is one.
    bool ClearNeverCollected();
    // The current shop price: 1 for a "totem" in a game of the second network layer; otherwise
    // shopCost times the "shop_price_ratio" once per purchase, rounded to the nearest integer.
    int32_t GetShopCost() const;
    // Message 77 (index, GetStockCount, newMark, neverCollected, four zero bytes) while the
    // network send switch is on and a game of the second network layer runs.
    void SendStockState() const;
    // Message 75 (index, amount, a, b); nothing and false for an amount of 0, a switched-off
    // resource, no game of the second network layer, or a shared count that would fall below 0.
    bool SendStockChange(int32_t amount, int32_t a, int32_t b) const;

    // ---- Links ----
    // The world's block type at blockIndex (linked by the block stage), or null.
    BlockType* GetBlockType() const { return block; }
    // Whether block is set, names an item template, and any listed property (below 436) is set on
    // the block type or on that template.
    bool BlockHasAnyOf(const std::vector<int32_t>& propertyList) const;
    Recipe* GetRecipe() const { return recipe; }
    // Appends each ingredient of the recipe; whether the list is non-empty afterwards; false at
    // once without a recipe.
    bool CollectRecipeIngredients(std::vector<Recipe::Ingredient>& out) const;
    bool HasProperty(int32_t property) const;
    // The mana a cast of this spell costs before distance: the larger of its own "use_mana" and
    // that of the first item template carrying the kind its "magic_item" names; 0 without either.
    float GetSpellBaseCost() const;
    // The icon's texture handle; -1 without an icon.
    int32_t GetIconTexture() const;
    // The icon picture for drawing, made on first use; null without an icon path. Index 0 is the
    // icon, any other index null.
    qoMPImage* GetImage(int32_t index) const;
    int32_t GetImageCount() const { return imagePath.empty() ? 0 : 1; }
    // The dwarf's equipment slot the item goes into (0 to 7, its class); -1 for a resource that
    // is worn in none.
    int32_t GetEquipSlot() const { return itemClass >= 0 && itemClass < 8 ? itemClass : -1; }
    // A free parameter ("params" child, or a hit sound); empty when not set.
    String GetParam(const char* key) const;

    // ---- Look-ups over the current world's table ----
    // "Out of range" is an index below 0 or not below the table size.
    static VoduvResource* Get(int32_t index);
    // Null for the empty name.
    static VoduvResource* FindByName(const HashString& name);
    static VoduvResource* FindByHash(uint32_t hash);
    // The first definition whose name hashed with HashNoCaseSdbm equals the value: the key by
    // which older saves name a resource.
    static VoduvResource* FindBySaveHash(uint32_t hash);
    static VoduvResource* FindBySaveHash(std::vector<VoduvResource>& table, uint32_t hash);
    static VoduvResource* FindFirstWithProperty(int32_t property);
    static std::vector<VoduvResource*> ListWithProperty(int32_t property);
    static VoduvResource* GetLinkedResource(int32_t index);
    // A shared empty name out of range.
    static const HashString& GetNameAt(int32_t index);
    static String GetNameTextAt(int32_t index);
    static bool HasProperty(int32_t index, int32_t property);
    // Whether the definition has any of the first count listed properties.
    template <typename... Numbers>
    static bool HasAnyProperty(int32_t index, int count, Numbers... numbers)
    {
        const VoduvResource* r = Get(index);
        return r && r->properties.Has(count, static_cast<PropertyEnum>(numbers)...);
    }
    static bool ApplicationIs(int32_t index, int32_t code);
    static bool BlockHasProperty(int32_t index, int32_t property);
    // 0 out of range.
    static int32_t GetStockCountAt(int32_t index);
    static int32_t GetStockCountOfFirstWithProperty(int32_t property);
    static int32_t GetSharedAvailableAt(int32_t index);
    static bool IsSharedOnlyAt(int32_t index);
    // The definitions with the "diver_helm" property, rebuilt by the world's resource stage.
    static std::vector<VoduvResource*>& DiverHelms();

    // ---- Amount lists ----
    // "name-count-chance" items separated by commas (empty pieces dropped, spaces trimmed); the
    // count "min|max" or one value for both, 0 and 0 without it; the chance 100 without it.
    static std::vector<AmountEntry> ParseAmountList(const String& text);
    // Each entry rolled against its chance; a passing entry drops a count between its minimum and
    // maximum at the centre of the cell. The entities dropped.
    static std::vector<DynamicEntity*> RollAmountList(const CellPos& cell, const std::vector<AmountEntry>& entries);

    Properties properties;
    int32_t index = -1;
    HashString name;
    // The icon picture, "%mod%" expanded.
    String imagePath;
    int32_t application = kAppNone;
    int32_t itemClass = kClassNone;
    String description;
    String descParam1;
    String descParam2;
    // Localisation keys of the description and the title (texts that began with "%").
    String descKey;
    String titleKey;
    // The block type this resource builds ("build"), linked by the block stage.
    HashString buildName;
    int32_t blockIndex = -1;
    BlockType* block = nullptr;
    String title;
    // Never below 1.
    int32_t extractRatio = 1;
    // The recipe that makes this resource, linked by the recipe stage.
    int32_t recipeIndex = -1;
    Recipe* recipe = nullptr;
    // 1 until stock is first added (ClearNeverCollected).
    uint8_t neverCollected = 1;
    // The main icon sprite, and the icon followed by one sprite per loaded "file" child.
    Ref<MaskSprite> icon;
    std::vector<Ref<MaskSprite>> sprites;
    // The definition whose "container_for" names this one; -1 none.
    int32_t linkedResource = -1;
    // 0: every stock change is refused and no stock change is sent.
    uint8_t enabled = 1;
    int32_t shopCount = 0;
    int32_t shopCost = 0;
    // New in the inventory panels until they show it.
    uint8_t newMark = 1;
    std::vector<Yield> yields;
    // Ids of the planet types on which the resource is offered.
    std::vector<int32_t> planets;
    // Free parameters of the "params" child and the four hit sounds.
    ParamMap params;
    // In a game of the second network layer: this resource in the player's shared warehouse as the
    // server last reported it, and the amount asked of it and not yet confirmed.
    int32_t sharedCount = 0;
    int32_t sharedPending = 0;
    // The technology that opens this resource.
    String tech;
    // What a dwarf instantiates when it uses the resource as equipment.
    BehaviourSetDesc behaviours;
    String skinFile;
    String skinType;
    // The Lua snippet run before a dropped entity of this resource is made, and whether no entity
    // is made after it.
    std::string dropScript;
    uint8_t skipDrop = 0;
    // Times bought in the shop.
    int32_t purchases = 0;
    // Listed by the level-up window only while some is in stock (a component handed to the portal).
    bool inStockOnly = false;
    // Known to the player (a product whose recipe was opened: a technology scroll once its
    // technology completes): the crafting table offers its recipe as it offers an available one.
    bool known = false;

private:
    // The stock is kept masked by a key of its own, so that a plain search of memory for the
    // shown count does not find it.
    uint32_t m_stockMasked = 0;
    uint32_t m_stockKey = 0;
    mutable Ref<qoMPImage> m_image;
};
