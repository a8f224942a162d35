// Reading a block element, the block type's queries, its pictures and the objects it carries.
#include "Source/Game/world/BlockType.h"

#include "Source/Game/items/Item.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/BehaviourSetDesc.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectFactory.h"
#include "Source/Game/objects/ObjectTemplate.h"
#include "Source/Game/render/Animator.h"
#include "Source/Game/render/AtlasTool.h"
#include "Source/Game/render/Border.h"
#include "Source/Game/render/Borderer.h"
#include "Source/Game/render/SpineAnimator.h"
#include "Source/Game/saves/ModSystem.h"
#include "Source/Game/world/World.h"
#include "core/CoreServices.h"
#include "core/PathUtils.h"
#include "core/Random.h"
#include "core/XmlParam.h"
#include "framework/FileUtilsFiles.h"
#include "framework/engDataPath.h"
#include "framework/engFileSys.h"
#include "framework/engImage.h"
#include "framework/engParticleEmitterRef.h"
#include "framework/engParticleManager.h"
#include "framework/engXmlNode.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <strings.h>

namespace
{
// "true" in any letter case.
bool ReadBlockFlag(engXmlNode node, const char* name) { return XmlParam::GetBool(node, name, false); }

// "true" in any letter case, or a number other than 0.
bool ReadBlockFlagOrNumber(engXmlNode node, const char* name)
{
    // An absent attribute is false, and so is "0"; "TRUE" and "2" are both true.
    const char* text = node.GetAttributeText(name);
    return text && (XmlParam::GetBool(node, name, false) || XmlParam::TextToInt(text) != 0);
}

String BlockAttribute(engXmlNode node, const char* name) { return XmlParam::GetString(node, name, String()); }

const String& BlockLabel(const HashString& name)
{
    // Static, because the function returns a reference that must outlive the call.
    static const String s_unnamed("(unnamed)");
    return name.Text().empty() ? s_unnamed : name.Text();
}

// A picture name from data must stay inside the data folders; a refused one is logged.
bool AcceptPictureName(const String& picture, const HashString& block)
{
    if (engDataPath::IsRelative(std::string_view(picture.c_str())))
        return true;
    CoreServices::Log(CoreServices::kWarning, "Block '" + std::string(BlockLabel(block)) + "': refused the picture '" +
                                                  std::string(picture) +
                                                  "': not a relative path inside the data folders");
    return false;
}

// The picture exists as named, or with ".png" or ".jpg" added.
bool PictureExists(const String& picture)
{
    engFileSys* files = engFileSys::Instance();
    const std::string name(picture);
    return files->IsFileExist(name) || files->IsFileExist(name + ".png") || files->IsFileExist(name + ".jpg");
}

// A picture object for the name; its texture is made when the block's pictures are loaded.
std::unique_ptr<engImage> NewPicture(const String& picture)
{
    auto image = std::make_unique<engImage>();
    image->Load(std::string(picture));
    return image;
}

// The numbered variants base, base1, base2 ...: index 1 is always tried, later ones only while
// the previous index gave a picture.
void AddPictureVariants(const String& base, const HashString& block, std::vector<std::unique_ptr<engImage>>& out)
{
    // An absent attribute arrives here as an empty name and leaves before the path check, so it
    // logs no refusal.
    if (base.empty() || !AcceptPictureName(base, block))
        return;
    bool previousFound = false;
    for (int i = 0;; ++i)
    {
        // With base, base1 and base2 present, index 3 finds nothing and the loop ends at 4. With
        // base alone, index 1 fails and it ends at 2. A missing base does not stop base1 from
        // being tried, but a gap from index 1 on hides the later numbers.
        if (i >= 2 && !previousFound)
            break;
        const String candidate = i == 0 ? base : String(std::string(base) + std::to_string(i));
        // Cleared before the tests, so a file that is missing and a file that exists but does not
        // load both end the run in the same way.
        previousFound = false;
        if (!PictureExists(candidate))
            continue;
        std::unique_ptr<engImage> image = NewPicture(candidate);
        if (!image->IsLoaded())
            continue;
        out.push_back(std::move(image));
        previousFound = true;
    }
}

int32_t DrawLayerCode(const String& text)
{
    // The names are compared exactly, letter case included. An absent or unknown name falls
    // through to the normal layer.
    if (text == "back")
        return BlockType::kDrawBack;
    if (text == "normal")
        return BlockType::kDrawNormal;
    if (text == "front")
        return BlockType::kDrawFront;
    if (text == "top")
        return BlockType::kDrawTop;
    if (text.find("front_a") != std::string::npos)
    {
        // The number after the first seven characters; 0 when none follows.
        const long long number = std::strtoll(text.c_str() + 7, nullptr, 10);
        // For example, "front_a4" gives 3 + 4 = 7.
        return static_cast<int32_t>(std::clamp<long long>(BlockType::kDrawFrontA + number, INT_MIN, INT_MAX));
    }
    return BlockType::kDrawNormal;
}

// The crash script of the last "OnCrash" child of "events": the file "scripts/<script>", else
// the element's own text.
String ReadCrashScript(engXmlNode events, const HashString& block)
{
    engXmlNode onCrash;
    for (engXmlNode child = events.GetFirstChild(); child.IsValid(); child = child.GetNext())
        if (strcasecmp(child.GetName(), "OnCrash") == 0)
            onCrash = child;
    if (onCrash.IsNull())
        return String();
    const char* script = onCrash.GetAttributeText("script");
    if (!script)
    {
        // The element's own text is used only when the "script" attribute is absent.
        const char* text = onCrash.GetText();
        return String(text ? text : "");
    }
    // A refused path gives an empty script; it does not fall back to the element's text.
    if (!PathUtils::IsRelativeInside(script))
    {
        CoreServices::Log(CoreServices::kWarning, "Block '" + std::string(BlockLabel(block)) +
                                                      "': refused the crash script '" + script +
                                                      "': not a relative path inside the scripts folder");
        return String();
    }
    return FileUtils::ReadTextFile("scripts/" + std::string(script));
}

// Lets a block type or a look-up without a world of its own use the current one. The result is
// still null when there is no current world, so callers must test it.
World* BlockTableOwner(World* world) { return world ? world : CurrentWorld; }
} // namespace

// The special members are defined here rather than in the header because the header only
// forward-declares engImage, and destroying the owned pictures needs the complete type.
BlockType::Layer::Layer() = default;
BlockType::Layer::~Layer() = default;
BlockType::Layer::Layer(Layer&&) noexcept = default;
BlockType::Layer& BlockType::Layer::operator=(Layer&&) noexcept = default;

// With equal bounds, or a maximum below the minimum, the minimum is returned and no random number
// is drawn.
int32_t BlockType::Drop::DrawCount() const { return minimum < maximum ? Random::Range(minimum, maximum) : minimum; }

BlockType::BlockType() = default;

// Defined here for the same reason as the layer's: the owned pictures, descriptors and emitters
// are incomplete types in the header.
BlockType::~BlockType() = default;

void BlockType::LoadFromXml(engXmlNode node, World* world, BlockType* base)
{
    if (node.IsNull())
        return;
    // A plain pointer that is not owned; HasValidParent later uses it to find the block table.
    m_world = world;
    const String mod = BlockAttribute(node, "mod");
    // A parameter name that occurs twice keeps the last value.
    for (engXmlNode param = node.GetChild("params").GetChild("param"); param.IsValid();
         param = param.GetNextNamed("param"))
        params[HashString(BlockAttribute(param, "name"))] = BlockAttribute(param, "value");
    m_base = base;
    // Set before the crash script and the pictures are read, because their refusal messages name
    // the block.
    name = HashString(BlockAttribute(node, "name"));
    file = BlockAttribute(node, "file");
    file1 = BlockAttribute(node, "file1");
    effect = BlockAttribute(node, "effect");
    crack = ReadBlockFlag(node, "crack");
    ontop = ReadBlockFlag(node, "ontop");
    through = ReadBlockFlag(node, "through");
    stayon = ReadBlockFlag(node, "stayon");
    nodigunder = ReadBlockFlag(node, "nodigunder");
    backneed = ReadBlockFlag(node, "backneed");
    growth = ReadBlockFlag(node, "growth");
    loaded = 1;
    shine = ReadBlockFlag(node, "shine");
    drawsItself = ReadBlockFlag(node, "draws_itself");
    resource = BlockAttribute(node, "resource");
    gameObjectClass = BlockAttribute(node, "gameobject");
    if (engXmlNode behaviours = node.GetChild("behaviours"); behaviours.IsValid())
    {
        m_behaviours = std::make_unique<BehaviourSetDesc>();
        m_behaviours->Load(behaviours);
    }
    // "gameobject" can be both an attribute, holding a class name, and a child element, holding a
    // template. They are stored separately, and CreateGameObject decides which one applies.
    if (engXmlNode objectTemplate = node.GetChild("gameobject"); objectTemplate.IsValid())
    {
        m_objectTemplate = std::make_unique<ObjectTemplate>();
        m_objectTemplate->Load(objectTemplate);
    }
    if (engXmlNode events = node.GetChild("events"); events.IsValid())
        crashScript = ReadCrashScript(events, name);
    // Extract and build are the two values that default to the base's when the attribute is
    // absent; the base must therefore have been read before the blocks under it.
    extract = XmlParam::GetFloat(node, "extract", base ? base->extract : 1.0f);
    build = XmlParam::GetInt(node, "build", base ? base->build : 0);
    effectScale = XmlParam::GetFloat(node, "effect_scale", 1.0f);
    effectOffset = XmlParam::GetXY(node, "effect_offset", vec2f(0.0f, 0.0f));
    buildMaskSize = XmlParam::GetInt(node, "build_mask_size", 0);
    topneed = ReadBlockFlagOrNumber(node, "topneed");

    for (char c : BlockAttribute(node, "build_mask"))
    {
        // One cell per character: 1 and 8 mean any block, 0 and non-digits mean no block, and
        // other digits are block ids. "0182" becomes -1, -2, -2, 2.
        const int digit = c >= '0' && c <= '9' ? c - '0' : 0;
        buildMask.push_back(digit == 1 || digit == 8 ? kMaskAnyBlock : digit == 0 ? kMaskNoBlock : digit);
    }
    // The named cells are appended after the digit cells, so an element with both attributes gets
    // one joined mask.
    std::vector<String> maskNames;
    BlockAttribute(node, "build_mask_ex").Split(',', maskNames);
    for (const String& maskName : maskNames)
    {
        if (maskName == "none")
            buildMask.push_back(kMaskNoBlock);
        else if (maskName == "any")
            buildMask.push_back(kMaskAnyBlock);
        else
        {
            // The name is matched against the table as it stands at this moment. A name not found
            // there becomes a "no block" cell, which keeps the positions of the cells after it.
            const BlockType* named = FindBlockTypeByHash(HashName(std::string_view(maskName.c_str())), world);
            buildMask.push_back(named ? named->id : kMaskNoBlock);
        }
    }

    drawLayer = DrawLayerCode(BlockAttribute(node, "draw_layer"));
    atlasElement = AtlasTool::FindEntryByName(std::string_view(BlockAttribute(node, "atlas_element")));
    // Needs file and file1, which were read above, and clears file1.
    ReadImageAttributes(node, mod);
    cornerType = BlockAttribute(node, "corner_type") == "every" ? kCornerEvery : kCornerRandom;
    // The default depends on the id, which must already be set: a block with id 12 and no
    // "corner_group" gets group 112.
    cornerGroup = XmlParam::GetInt(node, "corner_group", id + 100);
    // Runs after effect and effectScale are read, since the emitters are made from them, and also
    // relies on the id for the item link.
    ReadLinks(node, world);
    properties.Parse(node);
}

void BlockType::ReadImageAttributes(engXmlNode node, const String& mod)
{
    atlasPath = ModSystem::ExpandModPath(mod, BlockAttribute(node, "atlas"));
    // The emptiness test comes first, so a block without an atlas logs no refusal.
    if (!atlasPath.empty() && AcceptPictureName(atlasPath, name))
        m_atlasImage = NewPicture(atlasPath);
    atlasIndex = XmlParam::GetInt(node, "atlas_index", 0);

    // These pictures come first in the list, ahead of the "file" attribute's variants and the
    // "file1" picture. Unlike those, they are added without checking that the file exists, so the
    // list can hold a picture whose file is missing.
    for (engXmlNode child = node.GetChild("file"); child.IsValid(); child = child.GetNextNamed("file"))
    {
        const String path = ModSystem::ExpandModPath(mod, BlockAttribute(child, "path"));
        if (AcceptPictureName(path, name))
            m_images.push_back(NewPicture(path));
    }
    mapObject = BlockAttribute(node, "category") == "map_obj" ? 1 : 0;
    AddPictureVariants(ModSystem::ExpandModPath(mod, file), name, m_images);
    AddPictureVariants(BlockAttribute(node, "corner"), name, m_cornerImages);
    AddPictureVariants(ModSystem::ExpandModPath(mod, BlockAttribute(node, "file_on")), name, m_alternativeImages);
    underName = BlockAttribute(node, "under");

    if (engXmlNode layers = node.GetChild("layers"); layers.IsValid())
    {
        // The count is taken from the attribute as written; the number of records actually read is
        // the size of m_layers.
        layerCount = XmlParam::GetInt(layers, "count", 0);
        for (engXmlNode layer = layers.GetChild("layer"); layer.IsValid(); layer = layer.GetNextNamed("layer"))
        {
            Layer record;
            record.file = BlockAttribute(layer, "file");
            AddPictureVariants(ModSystem::ExpandModPath(mod, record.file), name, record.images);
            // Points at a picture owned by the record's own list. The pictures live on the heap,
            // so the pointer stays valid when the record is moved into m_layers and when that
            // vector grows.
            record.firstImage = record.images.empty() ? nullptr : record.images.front().get();
            record.properties.Parse(layer);
            m_layers.push_back(std::move(record));
        }
    }

    if (const String decoration = ModSystem::ExpandModPath(mod, BlockAttribute(node, "decoration"));
        !decoration.empty() && AcceptPictureName(decoration, name) && PictureExists(decoration))
        if (std::unique_ptr<engImage> image = NewPicture(decoration); image->IsLoaded())
            m_decorationImage = std::move(image);
    if (!file1.empty())
    {
        // Appended last. For a block whose list holds a single picture so far, this one becomes
        // index 1, the one GetSecondImage returns.
        const String extra = ModSystem::ExpandModPath(mod, file1);
        if (!extra.empty() && AcceptPictureName(extra, name) && PictureExists(extra))
            if (std::unique_ptr<engImage> image = NewPicture(extra); image->IsLoaded())
                m_images.push_back(std::move(image));
        // Cleared even when the picture was refused or not found, so a filled file1 is not a sign
        // of failure.
        file1.clear();
    }
}

void BlockType::ReadLinks(engXmlNode node, World* world)
{
    if (!effect.empty())
    {
        // The emitter is owned by this type from here on. An unknown name leaves it null, and the
        // name is cleared in either case.
        m_effectEmitter.reset(engParticleManager::Instance()->GetEmitter(std::string(effect)));
        if (m_effectEmitter)
            m_effectEmitter->Start();
        effect.clear();
    }
    if (const String effect1 = BlockAttribute(node, "effect1"); !effect1.empty())
    {
        m_effect1Emitter.reset(engParticleManager::Instance()->GetEmitter(std::string(effect1)));
        if (m_effect1Emitter)
        {
            m_effect1Emitter->SetUniformScale(effectScale);
            m_effect1Emitter->Start();
        }
    }
    if (const String borderName = BlockAttribute(node, "border"); !borderName.empty())
        border = Borderer::Instance()->Find(HashString(borderName));
    if (const String borderName = BlockAttribute(node, "grass_border"); !borderName.empty())
        grassBorder = Borderer::Instance()->Find(HashString(borderName));
    if (const String itemName = BlockAttribute(node, "item"); world && !itemName.empty())
    {
        // The link goes both ways: the type keeps a counted reference to the item, and the item
        // records this type's id.
        item = world->FindItem(HashString(itemName));
        if (item)
            item->blockIndex = id;
    }
    if (const String animationName = BlockAttribute(node, "animation"); !animationName.empty())
        animation = Animator::Instance()->Find(HashString(animationName));
    std::vector<String> spine;
    // The text is split at a backslash into skeleton and animation: "bird\fly" gives skeleton
    // "bird" and animation "fly". Without a second part the animation comes from "spine_ani".
    BlockAttribute(node, "spine").Split('\\', spine);
    if (!spine.empty())
        spineSkeleton = SpineAnimator::Instance()->FindAnimation(HashString(spine[0]));
    spineAnimation = spine.size() > 1 ? spine[1] : BlockAttribute(node, "spine_ani");
    spineSkin = BlockAttribute(node, "spine_skin");
    // Falls back to spineSkin, so it has to be read after it.
    spineSkinMp = XmlParam::GetString(node, "spine_skin_mp", spineSkin);
}

// Asks the base for its own flag and goes no further up, so a property of the base's base is not
// seen.
bool BlockType::BaseHasProperty(int32_t bit) const { return m_base && m_base->HasProperty(bit); }

bool BlockType::HasPropertyOrBase(int32_t bit) const { return HasProperty(bit) || BaseHasProperty(bit); }

bool BlockType::HasAnyPropertyOrBase(std::initializer_list<int32_t> bits) const
{
    // An empty list gives false.
    return std::any_of(bits.begin(), bits.end(), [this](int32_t bit) { return HasPropertyOrBase(bit); });
}

bool BlockType::HasValidParent() const
{
    const World* world = BlockTableOwner(m_world);
    // Checks the range alone; the table slot itself may still be null. The test for a negative id
    // precedes the conversion to an unsigned index.
    return parentId >= 0 && world && static_cast<size_t>(parentId) < world->GetBlockTypes().size();
}

// For example, an own extract of 1.5 over a base of 2 gives 3.5.
float BlockType::GetTotalExtract() const { return m_base ? extract + m_base->extract : extract; }

const String& BlockType::GetTitle() const
{
    static const String s_empty;
    return firstDropResource ? firstDropResource->title : s_empty;
}

int32_t BlockType::GetCornerImageCount() const
{
    // An atlas picture takes precedence: corner pictures of the block are then neither counted nor
    // returned.
    return m_atlasImage ? 4 : static_cast<int32_t>(m_cornerImages.size());
}

engImage* BlockType::GetCornerImage(int32_t index, vec2f& size, vec2f& uvOffset, vec2f& uvScale) const
{
    if (m_atlasImage)
    {
        vec2f start, end;
        // When the atlas has no such tile the picture is still returned, but with an empty size,
        // so a caller must look at the size and not just at the pointer.
        if (AtlasTool::Instance()->GetTileUV(kCornerAtlas, index, size, start, end))
        {
            uvOffset = start;
            // The scale is the tile's extent in texture coordinates: a tile from 0.25 to 0.5 has a
            // scale of 0.25.
            uvScale = end - start;
        }
        else
        {
            size = vec2f(0.0f, 0.0f);
            uvOffset = vec2f(0.0f, 0.0f);
            uvScale = vec2f(1.0f, 1.0f);
        }
        return m_atlasImage.get();
    }
    uvOffset = vec2f(0.0f, 0.0f);
    uvScale = vec2f(1.0f, 1.0f);
    // The offset and scale are already filled in, so a caller gets defined values in every output
    // even for a bad index.
    if (index < 0 || static_cast<size_t>(index) >= m_cornerImages.size())
    {
        size = vec2f(0.0f, 0.0f);
        return nullptr;
    }
    engImage* image = m_cornerImages[static_cast<size_t>(index)].get();
    const vec2i pixels = image->GetSize();
    size = vec2f(static_cast<float>(pixels.x), static_cast<float>(pixels.y));
    return image;
}

engImage* BlockType::GetSecondImage() const { return m_images.size() < 2 ? nullptr : m_images[1].get(); }

GameObject* BlockType::CreateGameObject(const vec2i& cell, GameObject* parent) const
{
    // Shared by the three ways of making the object. The half cell moves the position from the
    // cell's corner to its centre: with a cell size of 20, column 3 gives 3 * 20 + 10 = 70.
    auto place = [&](GameObject* object) {
        Transform* transform = object->GetTransform();
        transform->SetParent(parent ? parent->GetTransform() : nullptr);
        const float size = static_cast<float>(transform->GetCellSize());
        transform->SetPosition(static_cast<float>(cell.x) * size + size * 0.5f,
                               static_cast<float>(cell.y) * size + size * 0.5f);
    };
    if (!gameObjectClass.empty())
    {
        // When the factory makes nothing for the class name, control falls through to the
        // behaviour list and then to the template.
        if (GameObject* object = GameObjectFactory::Instance()->Create(HashString(gameObjectClass)))
        {
            // The factory's object takes the block's name in place of its own, and is returned
            // without the test for missing behaviours at the end.
            object->SetName(name.Text());
            place(object);
            return object;
        }
    }
    GameObject* object = nullptr;
    // A list that was read but holds no descriptors counts as absent, which gives the template its
    // turn.
    if (m_behaviours && !m_behaviours->GetDescriptors().empty())
    {
        object = new GameObject(name.Text(), true, HasProperty(Prop_behaviour_only));
        // Placed before the behaviours are attached, so that one reading the cell while it is
        // being attached finds the right position.
        place(object);
        m_behaviours->InstantiateOn(object, false);
    }
    else if (m_objectTemplate && m_objectTemplate->GetRoot())
    {
        object = m_objectTemplate->Instantiate(nullptr);
        if (!object)
            return nullptr;
        // The template's own name is kept; the block's name only fills an empty one.
        if (object->GetName().empty())
            object->SetName(name.Text());
        place(object);
    }
    if (object && object->GetBehaviours().empty())
        GameObject::Destroy(object);
    return object;
}

void BlockType::LoadImages()
{
    // The flag makes repeated calls cheap, and UnloadImages clears it so that the next call loads
    // the textures again.
    if (m_imagesLoaded)
        return;
    m_imagesLoaded = 1;
    if (m_atlasImage)
        m_atlasImage->Precache();
    for (const std::unique_ptr<engImage>& image : m_images)
        image->Precache();
    for (const std::unique_ptr<engImage>& image : m_cornerImages)
        image->Precache();
    for (const std::unique_ptr<engImage>& image : m_alternativeImages)
        image->Precache();
    if (m_decorationImage)
        m_decorationImage->Precache();
}

void BlockType::UnloadImages()
{
    m_imagesLoaded = 0;
    // Drops this type's references to the cached drawing records; a record referenced elsewhere
    // lives on.
    m_renderCache.clear();
    // The picture objects are kept and just give up their textures, so pointers handed out by the
    // getters remain valid and LoadImages can bring the textures back.
    if (m_atlasImage)
        m_atlasImage->Unload();
    for (const std::unique_ptr<engImage>& image : m_images)
        image->Unload();
    for (const std::unique_ptr<engImage>& image : m_cornerImages)
        image->Unload();
    for (const std::unique_ptr<engImage>& image : m_alternativeImages)
        image->Unload();
    if (m_decorationImage)
        m_decorationImage->Unload();
}

void BlockType::UpdateEffects(float dt)
{
    // Each of the three is optional, so a block without effects or a border passes through with
    // nothing to do.
    if (m_effectEmitter)
        m_effectEmitter->Update(dt);
    if (m_effect1Emitter)
        m_effect1Emitter->Update(dt);
    if (border)
        border->Update(dt);
}

bool BlockTypeHasProperty(int32_t index, int32_t bit)
{
    // False as well when there is no current world, so a false result does not prove that the
    // block type exists.
    const BlockType* type = CurrentWorld ? CurrentWorld->GetBlockType(index) : nullptr;
    return type && type->HasProperty(bit);
}

int32_t GetBlockParentId(int32_t index)
{
    const BlockType* type = CurrentWorld ? CurrentWorld->GetBlockType(index) : nullptr;
    // An index without a type, or a call with no current world, gets its own value back. A result
    // equal to the argument can therefore mean "not found", while -1 means a block that was found
    // and has no parent.
    return type ? type->parentId : index;
}

BlockType* FindBlockTypeByHash(uint32_t hash, World* world)
{
    World* owner = BlockTableOwner(world);
    if (!owner)
        return nullptr;
    // A linear scan that compares hashes and not texts. Table slots may be null and are skipped.
    for (const std::shared_ptr<BlockType>& type : owner->GetBlockTypes())
        if (type && type->name.Hash() == hash)
            return type.get();
    return nullptr;
}

BlockType* FindBlockTypeById(int32_t id)
{
    // Without a current world there is no table to search, and the result is null.
    return CurrentWorld ? FindBlockTypeById(id, CurrentWorld->GetBlockTypes()) : nullptr;
}

BlockType* FindBlockTypeById(int32_t id, const std::vector<std::shared_ptr<BlockType>>& table)
{
    // Matches the id stored in the type, not its position in the table, and so costs a scan where
    // indexing the table would not.
    for (const std::shared_ptr<BlockType>& type : table)
        if (type && type->id == id)
            return type.get();
    return nullptr;
}
