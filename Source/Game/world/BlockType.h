// The definition of one kind of block, read from one "block" element of "data/blocks.xml": its
// properties, drops, shape parts, draw layer, pictures, borders, attached objects and build mask.
// Cells of the world grid hold the index of their block type in the world's block table.
#pragma once

#include "Source/Game/render/AnimationEntity.h"
#include "Source/Game/render/Sound.h"
#include "Source/Game/render/SpineAniWrapperMulti.h"
#include "core/BaseString.h"
#include "core/HashString.h"
#include "core/Properties.h"
#include "core/ReferenceCount.h"
#include "core/Vec2.h"
#include "core/qoArray.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

class Animation;
class BehaviourSetDesc;
class Border;
class GameObject;
class Item;
class SpineAnimation;
class VoduvResource;
class ObjectTemplate;
class World;
class engImage;
class engParticleEmitterRef;
class engXmlNode;

class BlockType
{
public:
    // One entry of the drop list: what digging the block yields.
    struct Drop
    {
        // The number of units one drop of the entry gives: the minimum, or a uniform draw from
        // the minimum to the maximum when the minimum is below it. So "coal-3" (minimum 3,
        // maximum 1) always drops three.
        int32_t DrawCount() const;

        int32_t resource = -1;
        int32_t minimum = 1;
        int32_t maximum = 1;
        // Percent.
        float chance = 100.0f;
    };

    // One extra picture layer ("layers/layer").
    struct Layer
    {
        Layer();
        ~Layer();
        Layer(Layer&&) noexcept;
        Layer& operator=(Layer&&) noexcept;

        Properties properties;
        String file;
        // The first of images, or null.
        engImage* firstImage = nullptr;
        std::vector<std::unique_ptr<engImage>> images;
    };

    enum ShapeKind : int32_t
    {
        kShapeNone = 0,
        kShapeColumn = 1, // child element "collumn"
        kShapeRow = 2,    // child element "row"
        kShapeWall = 3,   // child element "wall"
    };

    // Draw layer codes of "draw_layer"; "front_a<n>" gives kDrawFrontA + n.
    enum DrawLayer : int32_t
    {
        kDrawBack = 0,
        kDrawNormal = 1,
        kDrawFront = 2,
        kDrawFrontA = 3,
        kDrawTop = 29,
    };

    enum CornerType : int32_t
    {
        kCornerRandom = 0,
        kCornerEvery = 1,
    };

    // Build-mask cell codes besides block ids.
    static constexpr int32_t kMaskNoBlock = -1;
    static constexpr int32_t kMaskAnyBlock = -2;
    // Sound slots, in this order (the kinds of the sound bindings).
    enum SoundSlot
    {
        kSoundHit,
        kSoundOpen,
        kSoundClose,
        kSoundBuild,
        kSoundBreak,
        kSoundSlotCount
    };
    // The atlas of corner tiles.
    static constexpr int32_t kCornerAtlas = 6;

    // Empty texts and lists, null pointers, ids -1, effect scale 1.
    BlockType();
    ~BlockType();
    BlockType(const BlockType&) = delete;
    BlockType& operator=(const BlockType&) = delete;

    // Reads one "block" element; base is the block this one is defined under (null for a top-level
    // block). world serves the "build_mask_ex" names and the "item" look-up (skipped without a
    // world). An invalid node leaves the type as it is. The loading stage sets id (and parent id)
    // before, and names, part slots and drops after.
    void LoadFromXml(engXmlNode node, World* world, BlockType* base);

    // Single flag tests; false for 436 and above.
    // Inline: the move tests of every path search ask it of several cells of every node.
    bool HasProperty(int32_t bit) const { return properties.HasFlag(bit); }
    bool BaseHasProperty(int32_t bit) const;
    // The own flag, else the base's own flag (one level).
    bool HasPropertyOrBase(int32_t bit) const;
    bool HasAnyPropertyOrBase(std::initializer_list<int32_t> bits) const;

    BlockType* GetBase() const { return m_base; }
    // parent id >= 0 and below the size of the world's block table.
    bool HasValidParent() const;
    // extract plus the base's extract.
    float GetTotalExtract() const;
    // The title of the first drop resource, or a shared empty title.
    const String& GetTitle() const;

    // 4 with an atlas picture, else the number of corner pictures.
    int32_t GetCornerImageCount() const;
    // With an atlas picture: tile index of the corner atlas and the atlas picture. Otherwise corner
    // picture index with its pixel size, offset (0, 0) and scale (1, 1); null with an empty size
    // for an index outside the list.
    engImage* GetCornerImage(int32_t index, vec2f& size, vec2f& uvOffset, vec2f& uvScale) const;
    // The second picture, or null when there are fewer than two.
    engImage* GetSecondImage() const;

    // The object the block carries at a cell: the named game-object class, else a new object
    // with the behaviour list, else the object template; placed at the cell's centre under
    // parent. An object with no behaviours (from the list or the template) is destroyed at once
    // and still returned. Null when the block carries nothing.
    GameObject* CreateGameObject(const vec2i& cell, GameObject* parent) const;

    // Loads the textures of the atlas, the pictures, the corner pictures and the decoration once.
    void LoadImages();
    // Releases those textures (the picture objects stay) and empties the render cache.
    void UnloadImages();
    // Advances the two particle effects and the border's animation.
    void UpdateEffects(float dt);

    // The free parameter of the name; a missing name is added with an empty text.
    String& Param(const HashString& key) { return params[key]; }

    const std::vector<std::unique_ptr<engImage>>& GetImages() const { return m_images; }
    const std::vector<std::unique_ptr<engImage>>& GetCornerImages() const { return m_cornerImages; }
    // The pictures a switched-on "switch" shows instead of its own ("file_on" and its numbered
    // variants); empty when it has none.
    const std::vector<std::unique_ptr<engImage>>& GetAlternativeImages() const { return m_alternativeImages; }
    const std::vector<Layer>& GetLayers() const { return m_layers; }
    engImage* GetAtlasImage() const { return m_atlasImage.get(); }
    // The picture drawn over the block ("decoration", a picture file as "file1" names one); null
    // when none is named or the file does not exist.
    engImage* GetDecorationImage() const { return m_decorationImage.get(); }
    // The behaviour list ("behaviours" child) and object template ("gameobject" child); null
    // without that child.
    const BehaviourSetDesc* GetBehaviourSet() const { return m_behaviours.get(); }
    ObjectTemplate* GetObjectTemplate() const { return m_objectTemplate.get(); }
    // The started particle effects of "effect" and "effect1"; null when none was named or found.
    engParticleEmitterRef* GetEffectEmitter() const { return m_effectEmitter.get(); }
    engParticleEmitterRef* GetEffect1Emitter() const { return m_effect1Emitter.get(); }
    bool AreImagesLoaded() const { return m_imagesLoaded != 0; }

    Properties properties;
    NameIndexedArray<String> params;
    int32_t id = -1;
    HashString name;
    // Base name of the pictures.
    String file;
    // One extra picture; cleared once it is added.
    String file1;
    // The particle effect's name; cleared once its emitter is made.
    String effect;
    // The drop list as text; the block stage parses it into drops and clears it.
    String resource;
    int32_t firstDropResourceIndex = -1;
    VoduvResource* firstDropResource = nullptr;
    std::vector<Drop> drops;
    std::vector<VoduvResource*> dropResources;
    int32_t parentId = -1;
    float extract = 1.0f;
    int32_t build = 0;
    int32_t shapeKind = kShapeNone;
    int32_t mapObject = 0;
    int32_t top = -1;
    int32_t bottom = -1;
    int32_t middleLeft = -1;
    int32_t middleRight = -1;
    int32_t pillar = -1;
    int32_t cornerGroup = 0;
    std::vector<int32_t> trunkIds;
    // The front tile variants a placement chooses among; empty: any of the 16.
    std::vector<int32_t> frontVariants;
    // The passage bits of the flag word that the skeletons' cell and pass tests read. No data key sets
    // them: every block read from the block data has them clear.
    static constexpr uint32_t kFlagSkeletonOpen = 0x2000000;
    static constexpr uint32_t kFlagMarkedPassage = 0x8000000;
    static constexpr uint32_t kFlagOpenPassage = 0x10000000;
    uint32_t flags = 0;
    // The passable marker: creatures pass through the block.
    uint8_t through = 0;
    uint8_t stayon = 0;
    uint8_t nodigunder = 0;
    uint8_t backneed = 0;
    uint8_t topneed = 0;
    uint8_t growth = 0;
    uint8_t loaded = 0;
    uint8_t ontop = 0;
    uint8_t crack = 0;
    uint8_t shine = 0;
    // As the base of the blocks defined under it: 1 ("draws_itself" true) when those blocks are
    // drawn through its atlas; 0 when its own picture is laid beneath theirs instead.
    uint8_t drawsItself = 0;
    int32_t drawLayer = kDrawNormal;
    // The block drawn beneath this one ("under", a block name), resolved to its index once every
    // block is read; -1 for none or a name that no block has.
    String underName;
    int32_t underIndex = -1;
    int32_t cornerType = kCornerRandom;
    // Class name for the game-object factory ("gameobject" attribute).
    String gameObjectClass;
    int32_t layerCount = 0;
    // The item template named by "item"; it records this type's id as its block.
    Ref<Item> item;
    Ref<Border> border;
    Ref<Border> grassBorder;
    Animation* animation = nullptr;
    SpineAnimation* spineSkeleton = nullptr;
    String spineAnimation;
    String spineSkin;
    String spineSkinMp;
    // The skeletons of this type's cells that were drawn and are still in view, in creation
    // order (kept by the block drawer).
    struct SpineCell
    {
        int32_t x = 0;
        int32_t y = 0;
        Ref<SpineAniWrapperMulti> adapter;
    };
    mutable std::vector<SpineCell> spineCells;
    // The frame-animation players of this type's cells that were drawn and are still in view, in
    // creation order (kept by the block drawer).
    struct AnimCell
    {
        int32_t x = 0;
        int32_t y = 0;
        Ref<AnimationEntity> player;
    };
    mutable std::vector<AnimCell> animCells;
    // The blocks defined under this one, in load order (owned by the block table).
    std::vector<BlockType*> children;
    int32_t buildMaskSize = 0;
    std::vector<int32_t> buildMask;
    int32_t atlasElement = -1;
    int32_t atlasIndex = 0;
    String atlasPath;
    // The catalogue sounds of the block's events by slot (the sound bindings); null none.
    std::array<Ref<Sound>, kSoundSlotCount> sounds;
    float effectScale = 1.0f;
    vec2f effectOffset{0.0f, 0.0f};
    // Lua source run when the block is crashed.
    String crashScript;

private:
    void ReadImageAttributes(engXmlNode node, const String& mod);
    void ReadLinks(engXmlNode node, World* world);

    BlockType* m_base = nullptr;
    World* m_world = nullptr;
    std::vector<std::unique_ptr<engImage>> m_images;
    std::vector<std::unique_ptr<engImage>> m_cornerImages;
    std::vector<std::unique_ptr<engImage>> m_alternativeImages;
    std::vector<Layer> m_layers;
    std::unique_ptr<engImage> m_atlasImage;
    std::unique_ptr<engImage> m_decorationImage;
    std::unique_ptr<BehaviourSetDesc> m_behaviours;
    std::unique_ptr<ObjectTemplate> m_objectTemplate;
    std::unique_ptr<engParticleEmitterRef> m_effectEmitter;
    // Shown while the block's switch is on.
    std::unique_ptr<engParticleEmitterRef> m_effect1Emitter;
    // Counted drawing records that the block drawing may keep; released by UnloadImages.
    std::vector<Ref<ReferenceCount>> m_renderCache;
    uint8_t m_imagesLoaded = 0;
};

// Whether the block type at the index of the current world's table has the property; false for
// a negative or too large index.
bool BlockTypeHasProperty(int32_t index, int32_t bit);
// The parent id of the current world's table entry at the index (-1 for a top-level block); the
// index itself when it is out of range.
int32_t GetBlockParentId(int32_t index);
// The first type of the table (of the world, else the current world) whose name hash matches.
BlockType* FindBlockTypeByHash(uint32_t hash, World* world = nullptr);
// The first type of the current world's table, or of the given table, whose id matches.
BlockType* FindBlockTypeById(int32_t id);
BlockType* FindBlockTypeById(int32_t id, const std::vector<std::shared_ptr<BlockType>>& table);
