// Reading, linking and finding resource definitions; their stock, price and stock messages.
#include "Source/Game/items/VoduvResource.h"

#include "Source/Game/items/Reciper.h"

#include "Source/Game/items/Item.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/saves/ModSystem.h"
#include "Source/Game/world/BlockType.h"
#include "Source/Game/world/PlanetTypes.h"
#include "Source/Game/world/World.h"
#include "core/CoreServices.h"
#include "core/HashNoCaseSdbm.h"
#include "core/NetNotifyFlag.h"
#include "core/PathUtils.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "core/TextFormat.h"
#include "core/XmlParam.h"
#include "framework/FileUtilsFiles.h"
#include "framework/engLocal.h"
#include "framework/engTextConv.h"
#include "framework/engXmlNode.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <strings.h>

namespace
{
// Turns resource elements of the XML into definitions and answers questions about their stock,
// price, texts and pictures. LoadFromXml fills one definition and may put colour variants into the
// world's table before it; LinkAfterLoad runs later, when the table is complete. The static
// lookups search the table of CurrentWorld and give null or an empty result without a world.
// Definitions refer to each other by index, so an index has to equal the position in that table.
// The stock is stored masked, and GetStockCount may replace the stored number by the rules of a
// network or unlimited game.
const char* const kApplicationNames[] = {"", "mining", "halfstuff", "block", "equip", "furniture", "food", "money"};
const char* const kItemClassNames[] = {"helmet", "boots", "armor", "pick", "axe", "weapon", "item"};

// The code of a lower-cased text in a table, by position; def when it is not listed.
template <size_t N>
int32_t CodeOf(String text, const char* const (&table)[N], size_t first, int32_t def)
{
    // Only the text is lower-cased, so the table entries must be lower case. The position is the
    // code: "mining" gives 1 and "helmet" gives 0, and a name inserted in the middle would shift
    // all codes after it.
    text.ToLower();
    for (size_t i = first; i < N; ++i)
        if (text == table[i])
            return static_cast<int32_t>(i);
    return def;
}

std::vector<VoduvResource>* CurrentTable() { return CurrentWorld ? &CurrentWorld->GetResources() : nullptr; }

// The pieces of a text between separators, empty pieces dropped, each trimmed of spaces.
std::vector<String> SplitTrimmed(const String& text, char separator)
{
    std::vector<String> pieces;
    text.Split(separator, pieces);
    // Trimming follows the split, so a piece made of spaces can remain as an empty text; callers
    // that need a name have to check for that.
    for (String& piece : pieces)
        piece.Trim(' ');
    return pieces;
}

String Localized(const String& key) { return String(engTextConv::Instance()->ToUtf8(Localize(std::string(key)))); }

// The snippet of a drop event's "script" file, one relative path inside the scripts folder; a
// name that leaves it gives no snippet, as an unreadable file does.
std::string ReadDropScript(const String& script)
{
    if (!PathUtils::IsRelativeInside(std::string_view(script)))
    {
        CoreServices::Log(CoreServices::kWarning,
                          "Drop script '" + std::string(script) + "' is not a file inside the scripts folder");
        return std::string();
    }
    return FileUtils::ReadWholeFile(std::string(VoduvResource::kScriptFolder) + "/" + std::string(script));
}

// A fresh key for the masked stock; not drawn from the game's random generator, whose sequence
// the game and its tests depend on.
uint32_t NextStockKey()
{
    // The state lives as long as the program, so successive calls go on with one sequence for all
    // definitions.
    static uint32_t s_state = 0x6D2B79F5u;
    s_state = s_state * 1664525u + 1013904223u;
    return s_state ^ (s_state >> 15);
}

// Writes four bytes, lowest first, and moves the caller's pointer past them: 258 becomes 2, 1, 0,
// 0. The unsigned copy makes the shifts well defined for negative values.
void PutInt(uint8_t*& at, int32_t value)
{
    const auto bits = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        *at++ = static_cast<uint8_t>(bits >> shift);
}
} // namespace

VoduvResource::VoduvResource() { SetStockCount(0); }

// Every write takes a new key, so the same count is stored with different bits each time. Key and
// masked value belong together: changing one alone would alter the count that GetStockCount gets
// by the second XOR.
void VoduvResource::SetStockCount(int32_t count)
{
    m_stockKey = NextStockKey();
    m_stockMasked = static_cast<uint32_t>(count) ^ m_stockKey;
}

void VoduvResource::LoadFromXml(engXmlNode element, World* world)
{
    behaviours.Load(element.GetChild("behaviours"));
    dropScript.clear();
    skipDrop = 0;
    if (engXmlNode events = element.GetChild("events"); events.IsValid())
    {
        // Event names are compared without regard to case. With several OnDrop events the last one
        // wins, since each overwrites both fields.
        for (engXmlNode event = events.GetFirstChild(); event.IsValid(); event = event.GetNext())
        {
            if (strcasecmp(event.GetName(), "OnDrop") != 0)
                continue;
            skipDrop = XmlParam::GetBool(event, "skip_drop", false) ? 1 : 0;
            const String script = XmlParam::GetString(event, "script", String());
            // A named script file takes precedence over the text inside the event element.
            if (script.empty())
                dropScript = event.GetText() ? event.GetText() : "";
            else
                dropScript = ReadDropScript(script);
        }
    }

    planets.clear();
    const String mod = XmlParam::GetString(element, "mod", String());
    enabled = 1;
    name = HashString(XmlParam::GetString(element, "name", String()));
    title = XmlParam::GetString(element, "title", String());
    title.Trim(' ');
    // Only a text beginning with '%' is kept as a key. LocalizeTexts overwrites the visible title,
    // so the key is what allows a later translation anew; any other title is shown as written.
    titleKey = !title.empty() && title[0] == '%' ? title : String();
    description = XmlParam::GetString(element, "desc", String());
    description.Trim(' ');
    descKey = !description.empty() && description[0] == '%' ? description : String();
    descParam1 = XmlParam::GetString(element, "desc_param1", String());
    descParam2 = XmlParam::GetString(element, "desc_param2", String());
    tech = XmlParam::GetString(element, "tech", String());
    shopCount = XmlParam::GetInt(element, "shop_count", 1);
    shopCost = XmlParam::GetInt(element, "shop_cost", 1);
    linkedResource = -1;
    imagePath = ModSystem::ExpandModPath(mod, XmlParam::GetString(element, "file", String()));
    // Drops the picture cached for an earlier path, so that GetImage creates one for the path just
    // read.
    m_image = nullptr;
    buildName = HashString(XmlParam::GetString(element, "build", String()));
    extractRatio = XmlParam::GetInt(element, "extractratio", 0);
    application = CodeOf(XmlParam::GetString(element, "application", String()), kApplicationNames, 1, kAppNone);
    itemClass = CodeOf(XmlParam::GetString(element, "class", String()), kItemClassNames, 0, kClassNone);
    // Has to precede LocalizeTexts, whose suffixes depend on the properties, and the choice of
    // default sounds further down.
    properties.Parse(element);
    LocalizeTexts();
    // A missing, zero or negative ratio becomes 1, so the field is at least 1 after loading.
    if (extractRatio <= 0)
        extractRatio = 1;
    SetStockCount(0);
    sharedCount = 0;
    blockIndex = -1;
    block = nullptr;
    recipeIndex = -1;
    recipe = nullptr;
    neverCollected = 1;
    newMark = 1;

    params.Clear();
    // A name given twice keeps its last value, because Get returns the same slot again.
    if (engXmlNode list = element.GetChild("params"); list.IsValid())
        for (engXmlNode param = list.GetChild("param"); param.IsValid(); param = param.GetNextNamed("param"))
            params.Get(HashString(XmlParam::GetString(param, "name", String()))) =
                XmlParam::GetString(param, "value", String());

    LoadSprites(element);

    // Colours, read in threes; the first tints this definition's masks, each further one makes a
    // variant that goes into the table ahead of the definition.
    if (engXmlNode colours = element.GetChild("colors"); colours.IsValid())
    {
        const std::vector<String> pieces = SplitTrimmed(String(colours.GetText() ? colours.GetText() : ""), ',');
        std::vector<std::array<int32_t, 3>> list;
        // Incomplete threes at the end are ignored: seven numbers give two colours and the seventh
        // is dropped.
        for (size_t i = 0; i + 3 <= pieces.size(); i += 3)
            list.push_back({XmlParam::TextToInt(pieces[i].c_str()), XmlParam::TextToInt(pieces[i + 1].c_str()),
                            XmlParam::TextToInt(pieces[i + 2].c_str())});
        if (!list.empty())
        {
            for (const Ref<MaskSprite>& sprite : sprites)
                sprite->SetMaskColor(list[0][0], list[0][1], list[0][2]);
            // The first colour is used up here, so the second becomes list[0] and its variant gets
            // the suffix "_0".
            list.erase(list.begin());
        }
        if (world)
        {
            // The definition being loaded must not be an element of this table, because push_back
            // may move the elements while it is still being filled.
            std::vector<VoduvResource>& table = world->GetResources();
            for (size_t k = 0; k < list.size(); ++k)
            {
                VoduvResource variant(*this);
                variant.name = HashString(String(std::string(name.Text()) + "_" + std::to_string(k)));
                variant.index = static_cast<int32_t>(table.size());
                // The copy begins with references to this definition's sprites. It loads its own
                // before the tint, which would otherwise be set on the shared ones.
                variant.LoadSprites(element);
                for (const Ref<MaskSprite>& sprite : variant.sprites)
                    sprite->SetMaskColor(list[k][0], list[k][1], list[k][2]);
                table.push_back(std::move(variant));
            }
            // The variants took the places before it, so the definition belongs directly after
            // them. With 10 entries and two variants these get 10 and 11, and the definition gets
            // 12.
            index = static_cast<int32_t>(table.size());
        }
    }

    yields.clear();
    if (world)
    {
        // An item such as "stone-3-0.5" means resource, count and chance; a part left out keeps
        // the default of Yield.
        for (const String& item : SplitTrimmed(XmlParam::GetString(element, "resource", String()), ','))
        {
            const std::vector<String> pieces = SplitTrimmed(item, '-');
            if (pieces.empty())
                continue;
            const HashString yieldName(pieces[0]);
            // A zero hash alone does not mean an empty name, so the text is checked as well.
            if (yieldName.Hash() == 0 && yieldName.Text().empty())
                continue;
            // Names are resolved now, against what the world can find at this moment; an unknown
            // one is left out and does not stop the rest of the list.
            const int32_t found = world->FindResourceIndex(yieldName);
            if (found < 0)
                continue;
            Yield yield;
            yield.resource = found;
            if (pieces.size() > 1)
                yield.count = XmlParam::TextToInt(pieces[1].c_str());
            if (pieces.size() > 2)
                yield.chance = XmlParam::TextToFloat(pieces[2].c_str());
            yields.push_back(yield);
        }
    }

    if (engXmlNode skin = element.GetChild("skin"); skin.IsValid())
    {
        skinType = XmlParam::GetString(skin, "type", String());
        skinFile = ModSystem::ExpandModPath(mod, XmlParam::GetString(skin, "file", String()));
    }

    const bool iron = HasProperty(Prop_iron);
    const std::pair<const char*, const char*> sounds[] = {
        {"sound_hit_stone", "pick_stone"},
        {"sound_hit_metall", iron ? "hit_metall_metall" : "hit_body_body"},
        {"sound_hit_body", HasProperty(Prop_sword) ? "hit_metal_body" : "hit_body_body"},
        {"sound_hit_other", iron ? "chopper" : "hit_body_body"},
    };
    // Defaults only fill sounds that are absent or empty, so this must follow the reading of the
    // params. An iron resource without its own sounds gets "hit_metall_metall" for metal and
    // "chopper" for the rest.
    for (const auto& [key, value] : sounds)
    {
        const String* present = params.Find(HashString(key));
        if (!present || present->empty())
            params.Get(HashString(key)) = String(value);
    }
}

// Needs imagePath to be set. The icon is the first sprite and goes in even without a texture,
// whereas the additional "file" elements count only if their texture has loaded.
void VoduvResource::LoadSprites(engXmlNode element)
{
    sprites.clear();
    const String mod = XmlParam::GetString(element, "mod", String());
    const String mask = ModSystem::ExpandModPath(mod, XmlParam::GetString(element, "mask", String()));
    icon = MaskSprite::Create(std::string(imagePath), std::string(mask));
    sprites.push_back(icon);
    for (engXmlNode file = element.GetChild("file"); file.IsValid(); file = file.GetNextNamed("file"))
    {
        const String path = ModSystem::ExpandModPath(mod, XmlParam::GetString(file, "path", String()));
        const String extraMask = ModSystem::ExpandModPath(mod, XmlParam::GetString(file, "mask", String()));
        Ref<MaskSprite> sprite(MaskSprite::Create(std::string(path), std::string(extraMask)));
        if (sprite->GetTextureHandle() != -1)
            sprites.push_back(sprite);
    }
}

// Starts from the stored keys and not from the present texts, so repeated calls do not pile up
// suffixes. "%Axe" is looked up as "Axe"; level 2 then gives " +2", with fractions cut off.
void VoduvResource::LocalizeTexts()
{
    if (!titleKey.empty())
    {
        title = Localized(String(std::string(titleKey).substr(1)));
        if (HasProperty(Prop_level))
            title = String(std::string(title) + " +" +
                           std::to_string(static_cast<int32_t>(properties.GetFloat(Prop_level, 0.0f, 0.0f))));
        if (HasProperty(Prop_broken))
            title = String(std::string(title) + " " + std::string(Localized(String("BrokenItem"))));
        // A technology scroll is named after the technology its recipe belongs to.
        if (HasProperty(Prop_tech_scroll) && recipe)
            if (Reciper* book = Reciper::InstanceIfExists())
                if (const TechNode* node = book->GetTechNode(recipe->techIndex, recipe->techLevel))
                {
                    std::string text(Localized(String("TechScroll")).c_str());
                    title = String(ReplaceArg(text, std::string(node->title.c_str())).c_str());
                }
    }
    if (!descKey.empty())
        description = Localized(String(std::string(descKey).substr(1)));
}

// Run this once all definitions are in the table, because a container may come after the resource
// it holds. The first container naming this resource wins.
void VoduvResource::LinkAfterLoad(World* world)
{
    linkedResource = -1;
    if (world)
    {
        for (const VoduvResource& other : world->GetResources())
        {
            if (other.HasProperty(Prop_container_for) && other.properties.GetString(Prop_container_for) == name.Text())
            {
                linkedResource = other.index;
                break;
            }
        }
    }
    // A definition without planets of its own belongs to the default ones, each id entered once.
    if (planets.empty())
    {
        for (const PlanetType& planet : PlanetTypes::Instance()->GetTypes())
            if (planet.isDefault && std::find(planets.begin(), planets.end(), planet.id) == planets.end())
                planets.push_back(planet.id);
    }
}

// Returns the fields that change during play to their starting values and leaves the loaded
// definition as it is.
void VoduvResource::ResetGameState()
{
    SetStockCount(0);
    neverCollected = 1;
    newMark = 1;
    sharedCount = 0;
    sharedPending = 0;
    purchases = 0;
}

// In a network game the shared warehouse entry reports 0 or 1 by whether the player has one,
// whatever is stored. With unlimited resources the order of the tests matters: Prop_creative beats
// Prop_no_unlim, and a Prop_no_inv resource without Prop_magic falls through to its stored count.
int32_t VoduvResource::GetStockCount() const
{
    if (NetworkHelper::IsHlkGameRunning())
    {
        if (HasProperty(Prop_hearthlink_warehouse))
            return NetworkHelper::HasOwnSharedWarehouse() ? 0 : 1;
        if (GameSession::IsUnlimitedResources())
        {
            if (HasProperty(Prop_creative))
                return kUnlimitedStock;
            if (HasProperty(Prop_no_unlim))
                return 0;
            if (!HasProperty(Prop_no_inv) || HasProperty(Prop_magic))
                return kUnlimitedStock;
        }
    }
    const auto stored = static_cast<int32_t>(m_stockMasked ^ m_stockKey);
    // Zero and negative counts are returned as they are, so Prop_infinity_count takes effect only
    // once at least one piece is in stock.
    if (stored <= 0)
        return stored;
    return HasProperty(Prop_infinity_count) ? kUnlimitedStock : stored;
}

// Goes through the world by index and does not touch the masked count here; without a world
// nothing changes and the result is false.
bool VoduvResource::ChangeStock(int32_t amount, bool notify)
{
    return CurrentWorld && CurrentWorld->ChangeResourceStock(index, amount, notify);
}

// Prop_infinity_count wins in any game and regardless of stock, unlike in GetStockCount. In an
// unlimited game Prop_no_unlim is asked before Prop_creative, so a resource with both counts as
// limited here.
bool VoduvResource::IsUnlimited() const
{
    if (HasProperty(Prop_infinity_count))
        return true;
    const bool unlimitedGame = GameSession::IsUnlimitedResources();
    if (unlimitedGame)
    {
        if (HasProperty(Prop_no_unlim))
            return false;
        if (HasProperty(Prop_creative))
            return true;
    }
    if (HasProperty(Prop_no_inv) || HasProperty(Prop_hearthlink_warehouse))
        return false;
    return unlimitedGame;
}

bool VoduvResource::HasSharedStock() const { return sharedCount > 0 && NetworkHelper::IsHlkGameRunning(); }

// Library books keep their mark, and the result tells the caller so: true means it was not
// cleared.
bool VoduvResource::ClearNeverCollected()
{
    const bool book = HasProperty(Prop_library_book);
    if (!book)
        neverCollected = 0;
    return book;
}

// With cost 10, ratio 1.5 and two purchases the price goes 10, 15, 22.5 and is rounded to 23. In a
// network game a totem costs 1 whatever its settings.
int32_t VoduvResource::GetShopCost() const
{
    if (NetworkHelper::IsHlkGameRunning() && HasProperty(Prop_totem))
        return 1;
    float price = static_cast<float>(shopCost);
    if (HasProperty(Prop_shop_price_ratio))
    {
        const float ratio = properties.GetFloat(Prop_shop_price_ratio, 0.0f, 0.0f);
        // One multiplication per purchase; the purchase count comes from saves, so past the counts
        // a shop reaches the rest is one power instead of a walk of up to 2^31 steps.
        constexpr int32_t kWalked = 4096;
        for (int32_t i = 0; i < std::min(purchases, kWalked); ++i)
            price *= ratio;
        if (purchases > kWalked)
            price *= std::pow(ratio, static_cast<float>(purchases - kWalked));
    }
    const double rounded = std::floor(static_cast<double>(price) + 0.5);
    if (std::isnan(rounded))
        return 0;
    // The clamp comes before the cast, as converting a double outside the int32_t range is
    // undefined. NaN passes through a clamp unchanged and is therefore handled above.
    return static_cast<int32_t>(std::clamp(rounded, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX)));
}

void VoduvResource::SendStockState() const
{
    if (!NetNotifyFlag || !NetworkHelper::IsHlkGameRunning())
        return;
    // Eleven bytes are written: the message type, index and count with four bytes each, then the
    // two marks. Any change of this order must be made at the receiver too, and kStockStateSize
    // has to cover it.
    uint8_t message[kStockStateSize] = {};
    uint8_t* at = message;
    *at++ = kStockStateMessage;
    PutInt(at, index);
    // The count sent is the one GetStockCount reports, so an unlimited stock goes out as
    // kUnlimitedStock and not as the stored number.
    PutInt(at, GetStockCount());
    *at++ = newMark;
    *at++ = neverCollected;
    NetworkHelper::SendMessage(message, sizeof(message), false);
}

bool VoduvResource::SendStockChange(int32_t amount, int32_t a, int32_t b) const
{
    // A withdrawal may not exceed the shared count: with 5 shared, -5 is sent and -6 is refused.
    // The sum is made in 64 bits so that large amounts cannot overflow. The shared count itself is
    // not changed here.
    if (amount == 0 || enabled == 0 || !NetworkHelper::IsHlkGameRunning() ||
        static_cast<int64_t>(sharedCount) + amount < 0)
        return false;
    uint8_t message[kStockChangeSize] = {};
    uint8_t* at = message;
    *at++ = kStockChangeMessage;
    PutInt(at, index);
    PutInt(at, amount);
    PutInt(at, a);
    PutInt(at, b);
    NetworkHelper::SendMessage(message, sizeof(message), false);
    return true;
}

bool VoduvResource::BlockHasAnyOf(const std::vector<int32_t>& propertyList) const
{
    if (!block || !block->item)
        return false;
    return std::any_of(propertyList.begin(), propertyList.end(), [this](int32_t p) {
        // Numbers outside the property range are skipped before any lookup; a match on either the
        // block or its item is enough.
        return p >= 0 && p < kPropertyCount && (block->HasProperty(p) || block->item->HasProperty(p));
    });
}

// Appends to the list without clearing it. The result says whether the list holds anything, so
// pass an empty one to learn about this recipe alone.
bool VoduvResource::CollectRecipeIngredients(std::vector<Recipe::Ingredient>& out) const
{
    if (!recipe)
        return false;
    out.insert(out.end(), recipe->ingredients.begin(), recipe->ingredients.end());
    return !out.empty();
}

// Takes the larger of the resource's own mana use and that of the item its magic property points
// to, and at least 0: 5 and 8 give 8. Only the first property listed there is followed.
float VoduvResource::GetSpellBaseCost() const
{
    float cost = properties.GetFloat(Prop_use_mana, 0.0f, 0.0f);
    const PropertyValue& magic = properties.FindValue(Prop_magic_item);
    if (const Item* spell =
            CurrentWorld && !magic.props.empty() ? CurrentWorld->FindItemWithProperty(magic.props.front()) : nullptr)
        cost = std::max(cost, spell->properties.GetFloat(Prop_use_mana, 0.0f, 0.0f));
    return std::max(cost, 0.0f);
}

bool VoduvResource::HasProperty(int32_t property) const { return properties.Has(1, property); }

int32_t VoduvResource::GetIconTexture() const { return icon ? icon->GetTextureHandle() : -1; }

// There is only picture 0. It is created at the first request and kept, so definitions whose
// picture is not asked for do not load it.
qoMPImage* VoduvResource::GetImage(int32_t imageIndex) const
{
    if (imageIndex != 0 || imagePath.empty())
        return nullptr;
    if (!m_image)
        m_image = qoMPImage::Create(imagePath);
    return m_image.Get();
}

String VoduvResource::GetParam(const char* key) const
{
    const String* value = params.Find(HashString(key));
    return value ? *value : String();
}

// The pointer leads into the table's vector and becomes invalid when the table grows; keep the
// index for longer use. An index of -1, used for no resource, gives null.
VoduvResource* VoduvResource::Get(int32_t at)
{
    std::vector<VoduvResource>* table = CurrentTable();
    if (!table || at < 0 || static_cast<size_t>(at) >= table->size())
        return nullptr;
    return &(*table)[static_cast<size_t>(at)];
}

// An empty name is refused so that it does not match an entry without a name.
VoduvResource* VoduvResource::FindByName(const HashString& wanted)
{
    return wanted.Hash() == 0 && wanted.Text().empty() ? nullptr : FindByHash(wanted.Hash());
}

VoduvResource* VoduvResource::FindByHash(uint32_t hash)
{
    std::vector<VoduvResource>* table = CurrentTable();
    if (!table)
        return nullptr;
    for (VoduvResource& r : *table)
        if (r.name.Hash() == hash)
            return &r;
    return nullptr;
}

VoduvResource* VoduvResource::FindBySaveHash(uint32_t hash)
{
    std::vector<VoduvResource>* table = CurrentTable();
    return table ? FindBySaveHash(*table, hash) : nullptr;
}

// Compares a hash of the name's text that ignores case, which is not the one name.Hash() returns;
// the two cannot be exchanged. It is computed for every entry passed, so a search costs more than
// FindByHash.
VoduvResource* VoduvResource::FindBySaveHash(std::vector<VoduvResource>& table, uint32_t hash)
{
    for (VoduvResource& r : table)
        if (HashNoCaseSdbm(r.name.Text().c_str()) == hash)
            return &r;
    return nullptr;
}

VoduvResource* VoduvResource::FindFirstWithProperty(int32_t property)
{
    if (std::vector<VoduvResource>* table = CurrentTable())
        for (VoduvResource& r : *table)
            if (r.HasProperty(property))
                return &r;
    return nullptr;
}

std::vector<VoduvResource*> VoduvResource::ListWithProperty(int32_t property)
{
    std::vector<VoduvResource*> out;
    if (std::vector<VoduvResource>* table = CurrentTable())
        for (VoduvResource& r : *table)
            if (r.HasProperty(property))
                out.push_back(&r);
    return out;
}

// Two steps through Get, so a missing resource and a missing link both end in null.
VoduvResource* VoduvResource::GetLinkedResource(int32_t at)
{
    const VoduvResource* r = Get(at);
    return r ? Get(r->linkedResource) : nullptr;
}

// Returns a reference, so a missing entry needs an empty name that outlives the call.
const HashString& VoduvResource::GetNameAt(int32_t at)
{
    static const HashString s_empty;
    const VoduvResource* r = Get(at);
    return r ? r->name : s_empty;
}

String VoduvResource::GetNameTextAt(int32_t at)
{
    const VoduvResource* r = Get(at);
    return r ? String(r->name.Text()) : String();
}

bool VoduvResource::HasProperty(int32_t at, int32_t property)
{
    const VoduvResource* r = Get(at);
    return r && r->HasProperty(property);
}

bool VoduvResource::ApplicationIs(int32_t at, int32_t code)
{
    const VoduvResource* r = Get(at);
    return r && r->application == code;
}

bool VoduvResource::BlockHasProperty(int32_t at, int32_t property)
{
    const VoduvResource* r = Get(at);
    if (!r || property < 0 || property >= kPropertyCount)
        return false;
    // Get has already returned an entry, which it does only while CurrentWorld is set, so the
    // world needs no check of its own.
    const BlockType* type = CurrentWorld->GetBlockType(r->blockIndex);
    return type && type->HasProperty(property);
}

int32_t VoduvResource::GetStockCountAt(int32_t at)
{
    const VoduvResource* r = Get(at);
    return r ? r->GetStockCount() : 0;
}

int32_t VoduvResource::GetStockCountOfFirstWithProperty(int32_t property)
{
    const VoduvResource* r = FindFirstWithProperty(property);
    return r ? r->GetStockCount() : 0;
}

int32_t VoduvResource::GetSharedAvailableAt(int32_t at)
{
    const VoduvResource* r = Get(at);
    return r && NetworkHelper::IsHlkGameRunning() ? r->GetAvailableCount() : 0;
}

// True when only the shared stock could supply the resource: something is shared and the player's
// own count is below 1.
bool VoduvResource::IsSharedOnlyAt(int32_t at)
{
    const VoduvResource* r = Get(at);
    return r && r->sharedCount > 0 && NetworkHelper::IsHlkGameRunning() && r->GetStockCount() < 1;
}

// One list for the whole program, made at the first call; it is returned by reference, so a
// caller's changes are seen by all others.
std::vector<VoduvResource*>& VoduvResource::DiverHelms()
{
    static std::vector<VoduvResource*> s_list;
    return s_list;
}

// "stone-2|5-50" means 2 to 5 pieces with a chance of 50 percent, and "stone-3" sets both bounds
// to 3. As '-' separates the parts, negative numbers cannot be written. An unknown name still
// yields an entry, with an invalid resource that RollAmountList passes over.
std::vector<VoduvResource::AmountEntry> VoduvResource::ParseAmountList(const String& text)
{
    std::vector<AmountEntry> entries;
    for (const String& item : SplitTrimmed(text, ','))
    {
        const std::vector<String> pieces = SplitTrimmed(item, '-');
        if (pieces.empty())
            continue;
        AmountEntry entry;
        entry.resource = CurrentWorld ? CurrentWorld->FindResourceIndex(HashString(pieces[0])) : -1;
        if (pieces.size() > 1)
        {
            const std::vector<String> range = SplitTrimmed(pieces[1], '|');
            if (!range.empty())
            {
                entry.minimum = XmlParam::TextToInt(range[0].c_str());
                entry.maximum = range.size() > 1 ? XmlParam::TextToInt(range[1].c_str()) : entry.minimum;
            }
        }
        if (pieces.size() > 2)
        {
            const float chance = XmlParam::TextToFloat(pieces[2].c_str());
            // Fractions are cut off, so 12.9 percent becomes 12. NaN counts as 0, and the clamp
            // keeps the conversion to int32_t defined.
            entry.chance =
                std::isnan(chance) ? 0 : static_cast<int32_t>(std::clamp<double>(chance, INT32_MIN, INT32_MAX));
        }
        entries.push_back(entry);
    }
    return entries;
}

std::vector<DynamicEntity*> VoduvResource::RollAmountList(const CellPos& cell, const std::vector<AmountEntry>& entries)
{
    std::vector<DynamicEntity*> dropped;
    if (!CurrentWorld)
        return dropped;
    for (const AmountEntry& entry : entries)
    {
        // An entry naming no definition drops nothing, however many it asks for.
        if (!Get(entry.resource))
            continue;
        const float roll = Random::Float() * 100.0f;
        // With a chance of 30 a roll of 12.5 drops and one of 42 does not. Each entry has its own
        // roll, so several can drop together.
        if (roll > static_cast<float>(entry.chance))
            continue;
        // The count is drawn once per entry, and zero or less drops nothing. The entities are
        // collected in the list handed to the world.
        for (int32_t n = Random::Range(entry.minimum, entry.maximum); n > 0; --n)
            CurrentWorld->DropResourceAtCell(dropped, cell.x, cell.y, entry.resource);
    }
    return dropped;
}
