// The world editor, the object of the application's mode 0, which the program runs instead of the
// game: an immediate-mode editor of a world of its own (rooms and areas painted with block
// brushes), of the game's or a mod's resource, item, block and entity definitions and of the
// technology trees. It owns everything it edits: its world, the documents of the data files, the
// record lists built from them, the property schemas, the brush and pointer state, the undo stack
// and a typed clipboard. The application makes one, calls Start at once and then drives it every
// frame and with every input event; it lives until the process ends.
//
// The members carry the names the other editor windows use; their first values are those of the
// default constructor.
#pragma once

#include "Source/Game/editor/EditorQueries.h"
#include "Source/Game/editor/EditorRecords.h"
#include "Source/Game/editor/PropertySchemas.h"
#include "Source/Game/render/SpineAnimation.h"
#include "Source/Game/saves/DRM_Workshop.h"
#include "Source/Game/saves/ModDataSources.h"
#include "Source/Game/saves/ModSystem.h"
#include "Source/Game/tools/AreaData.h"
#include "Source/Game/tools/CollectionEditor.h"
#include "Source/Game/tools/EditorClipboard.h"
#include "Source/Game/tools/EditorUndoStack.h"
#include "Source/Game/tools/KeyValModString.h"
#include "Source/Game/tools/SimpleResourceData.h"
#include "Source/Game/world/PlanetTypes.h"
#include "Source/Game/world/WorldTypes.h"
#include "core/Color4i.h"
#include "core/HashString.h"
#include "core/ReferenceCount.h"
#include "core/Vec2.h"
#include "framework/engRect.h"
#include "framework/engXml.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class BlockType;
class Properties;
class ItemEntity;
struct RegionMark;
class engImage;
struct ImDrawCmd;
struct ImDrawList;
struct ImGuiInputTextCallbackData;
class engParticleEmitterRef;
class engLayout;
class SpineAnimationEntity;
class World;
class WorldVariables;

class WorldEditor : public ReferenceCount
{
public:
    using ResourceData = EditorResourceData;
    using ResourceBlock = EditorResourceBlock;
    using PropertyData = EditorPropertyData;
    using BlockResource = EditorBlockResource;
    using EntityTemplate = EditorEntityTemplate;
    using Entity_Param = EditorEntityParam;
    using Entity_State = EditorEntityState;
    using Entity_Image = EditorEntityImage;
    using EntityInstance = EditorEntityInstance;
    using AnimationSpine = EditorAnimationSpine;
    using Sound = EditorSound;
    using EquipSkins = EditorEquipSkins;
    using PropertySet = EditorPropertySet;
    using TechTree_Item = EditorTechTreeItem;
    using TechTreeCell = EditorTechTreeCell;
    using TechTreeFile = EditorTechTreeFile;
    using ResourceGroup = EditorQueries::ResourceGroup;

    // The open editor.
    enum Screen : int32_t
    {
        kNoScreen = 0,
        kTechTreeScreen = 1,
        kItemsScreen = 2,
        kRoomsScreen = 3,
    };
    // Where the brush acts.
    enum BrushLayer : int32_t
    {
        kBackLayer = 0,
        kFrontLayer = 1,
        kBothLayers = 2,
        // A click moves the world's anchor cell instead of painting.
        kAnchorMode = 3,
    };
    // Scrolling speed of the held pan keys, in world units per second.
    static constexpr float kPanSpeed = 800.0f;
    // Windows virtual-key numbers of the keys the editor holds.
    static constexpr uint32_t kKey1 = 0x31;
    static constexpr uint32_t kKey2 = 0x32;
    static constexpr uint32_t kKey3 = 0x33;
    static constexpr uint32_t kKeyA = 0x41;
    static constexpr uint32_t kKeyC = 0x43;
    static constexpr uint32_t kKeyD = 0x44;
    static constexpr uint32_t kKeyE = 0x45;
    static constexpr uint32_t kKeyO = 0x4F;
    static constexpr uint32_t kKeyS = 0x53;
    static constexpr uint32_t kKeyW = 0x57;
    static constexpr uint32_t kKeyZ = 0x5A;
    static constexpr uint32_t kKeyNumpadAdd = 107;
    static constexpr uint32_t kKeyLeftCtrl = 162;
    static constexpr uint32_t kKeyRightCtrl = 163;
    // The size of the world a new editor starts on.
    static constexpr int32_t kStartWorldSize = 30;
    // The tab bar of the items editor's resource groups.
    static constexpr const char* kResourceGroupsTabBar = "#resource_groups";
    // The tab bar of the brushes window's categories.
    static constexpr const char* kBrushCategoriesTabBar = "#brushes_categories";
    static constexpr const char* kUnknownLevel = "unknown";

    // The picker entry of a resource by name; a name the map lacks yields the empty entry.
    struct ResourceIndex
    {
        std::map<std::string, size_t> positions;
        std::vector<Editor::SimpleResourceData> entries;
        Editor::SimpleResourceData empty;

        const Editor::SimpleResourceData& Find(const std::string& name) const;
    };

    // What the upload window shows of the user's published mods.
    struct UploadWindowState
    {
        std::string status;
        // Index into workshopMods; -1 while none is chosen.
        int32_t selected = -1;
        // Of the running upload, 0 to 1; 0 when none runs.
        float progress = 0.0f;
        // An upload ended, in any way, since the window opened.
        bool finished = false;
        // The running upload; let go when it ends or the window is closed (which abandons it).
        std::shared_ptr<DRM_Workshop::UploadMod> job;
    };

    // What the brushes and tools windows keep for the whole program: the brush filter, the placed
    // items' alpha, the grid switch and the typed size of the resize popup.
    struct ToolsWindowState
    {
        std::array<char, 128> filter{};
        float itemsAlpha = 1.0f;
        bool showGrid = true;
        std::array<int32_t, 2> resizeSize{0, 0};
    };

    // Allocates only: the documents start empty, the index reserves room for 10 entries, and the
    // screen size is read from the engine's video mode (0 by 0 without an engine).
    WorldEditor();
    // Releases what the editor owns: the resources' pictures, effects and skeletal instances, the
    // templates' pictures, the previews, and its worlds through their counts.
    ~WorldEditor() override;
    WorldEditor(const WorldEditor&) = delete;
    WorldEditor& operator=(const WorldEditor&) = delete;

    // ---- Entries the application calls ----
    // Once, right after the editor is made: the segment layout, the tuning parameters, the
    // editor's own world (the program's current world from then on, with the game's resource
    // definitions and masks, its grid drawn, in editor mode), the item data, the water, the draw
    // layers the editor has no use for switched off, the property schemas and equipment skins,
    // a new world of kStartWorldSize cells a side, and the technology titles.
    void Start();
    // The frame: the previews, effects and skeletal instances advanced, Shift sampled, the camera
    // moved by the held pan keys, the main menu, and the collection editor drawn and deleted once
    // it is closed.
    void Frame(float dt);
    // The edited view: a grey screen outside the rooms editor; in it the view background, the
    // edited world (or the preview world) through its draw stages and the draw layers, the brush
    // at the pointer, the level name, and while Shift is held the drag rectangle of a new area and
    // every area with its range, counter and index labels (the hovered one brighter, with the
    // segment buttons on it); over the preview world the placed areas' strips.
    void DrawPreview();
    // The brush block at the cell under the pointer, drawn at once: its item template's picture,
    // its frame animation, its first picture (white, alpha 100) or its skeleton; nothing without a
    // brush, while erasing or in anchor mode.
    void DrawBrush();
    // A text in white over its outline (the text drawn at the four diagonal offsets of one pixel
    // in kTextOutlineColour); nothing without that font.
    static void DrawOutlinedText(float x, float y, const std::string& text, float scale, int32_t font);
    // The screen rectangle of a cell rectangle of the world at the current zoom.
    static engRectf AreaScreenRect(const World& shown, int32_t x, int32_t y, int32_t width, int32_t height);
    static constexpr Color4i kTextOutlineColour{24, 24, 28, 255};
    static constexpr float kLabelStripHeight = 30.0f;
    // In the rooms editor only: the cell under the pointer; with Shift the hovered area (its
    // segment buttons get the event) and the clicks on the areas' number strips (left adds one,
    // right takes one off down to -1); a left press clears the pending undo step (without Shift)
    // and paints, a drag paints each new cell or pans with the right button, and the release
    // either makes an area of the Shift-drag rectangle (more than one row, not from the invalid
    // cell) or commits the stroke as one undo step.
    void OnPointer(int32_t kind, int32_t x, int32_t y);
    // Paints the brush into the cell under the pointer (nothing with Shift or in preview mode):
    // anchor mode moves the world's start; erase clears the back layer and/or the front layer
    // with its water, mirror flag and entities; a water brush pours its fifths; otherwise the
    // front (a row or wall cycles its pictures and children, a mirrorable block flips, an item
    // template places one entity a cell, a block is placed with its next tile variant) and the
    // back layer by the brush layer. Every changed cell is recorded for undo first.
    void ApplyBrush();
    // In the rooms editor only, on press (and release where it says): 1, 2, 3 the brush on both,
    // the front and the back layer; A, D, W, S held pan left, right, up and down (Ctrl+A centres the
    // used cells and the camera instead); Ctrl+C crops; E toggles erasing; Ctrl+Z undoes;
    // numeric-pad + inserts an empty column at the pointer's cell; either Ctrl is tracked by its
    // own key events only.
    void OnKey(uint32_t key, int32_t down);

    // ---- Operations on the whole object ----
    // Empties the documents, releases what every resource owns, drops every resource and the
    // selection, forgets the resource groups' tab bar, then reads the data anew: the resources,
    // the technology texts, the animations, the sounds and the planets, in this order.
    void ReloadItemData();
    // The world resized to an empty grid of that size with a new empty land outline, the level
    // name "unknown", and the world variables "planet_all" and "ready" true.
    void NewWorld(int32_t width, int32_t height);
    // The world cut to its used cells with 3 empty cells on every side, the camera centred on its
    // start.
    void Crop();
    // A copy of the area placed two columns right of the last column that has a block in the
    // area's rows (the world widened first when the copy would come near its right edge), as a new
    // area with the source's counts and a random colour; the areas then sorted by left column.
    // Nothing for an index outside the areas or rows without a block.
    void DuplicateArea(int32_t areaIndex);
    // The upload window's query answered: the list kept, the status "Success. Received %d mods",
    // and the first item whose title is the open mod's name becomes the selected one (the
    // selection stays as it was when none is).
    void OnWorkshopModsReceived(const DRM_Workshop::Items& items);
    // Runs every brush category's cleanup, then deletes all categories.
    void ResetBrushCategories();
    // Undoes the last painted step: its cells written back in reverse record order (blocks placed
    // by their shape, entities put back as the same objects, water full or dry). Nothing when
    // there is none.
    void Undo();
    // The rooms editor's "Brushes" window (nothing while the preview world exists): the eraser,
    // the brush layers, the wall building switch and the anchor mode, a filter of the brushes by
    // name, and the brushes as picture buttons on a tab per category (the categories built from
    // the open mod's blocks when there are none; pressing the chosen brush again lets it go, and
    // choosing one turns the eraser off). Its close button leaves the rooms editor.
    void BrushesWindow();
    // The rooms editor's "Tools" window: the world resized keeping its cells, the preview mode,
    // the alpha of the placed items and the grid switch.
    void ToolsWindow();
    // On: a preview world made from the edited world (marked as a preview, without fog of war or
    // grid, with the sky pictures and the backgrounds of PreviewPlanet, laid out from the region
    // marks by BuildSegmentPreview) becomes the current world (replacing any earlier preview); off: the edited world is current again with the preview's camera and the
    // preview is let go. Either way the view's frustum is rebuilt for the current world.
    void SetPreviewMode(bool on);
    // The planet whose backgrounds the preview shows (WorldEditorPreview.cpp): the first planet
    // type, in list order, that the area's "planet_<name>" binds; for an area bound to every planet
    // ("planet_all") the first planet type; none (an empty name) otherwise.
    static HashString PreviewPlanet(const WorldVariables& variables);
    static ToolsWindowState& GetToolsWindow();
    // The brush categories' blocks loaded into the edited world: its item templates and its block
    // table replaced by those of the open mod (of "default" for the game's own data) that have the
    // property "editor"; the border painter dropped and the water made anew for the new table.
    const std::vector<std::shared_ptr<BlockType>>& LoadEditorBlocks();
    // The tools window's edits of the edited world: its size (the cells that still fit kept), the
    // colour (1, 1, 1, alpha) of every placed item, the grid shown or not.
    void ResizeWorldKeep(int32_t width, int32_t height);
    void SetItemsAlpha(float alpha);
    void SetGridShown(bool on);
    // The open mod's area files ("levels/*.map") with their placement settings, each header read
    // into a scratch world; a file that cannot be read is listed with no settings.
    static void ScanAreas(std::vector<Editor::AreaData>& areas);
    // The main menu bar: File in the items editor (save while changed, reload), File and Edit in
    // the rooms editor (a new area of a typed size, undo, eraser, the brush layers, crop, centre),
    // Tools (the three editors, a mod's files opened with the desktop's program), Mods (a new mod,
    // the game's own data or an installed mod to edit), Package (a new data package, the package
    // to edit), Localization, Help, and the store's login status; then the popups its commands
    // open.
    void DrawMainMenu();
    // The used cells moved to the middle of the grid, the camera centred on the start.
    void CenterWorld();
    vec2i WorldSize() const;
    // Opens the mod (empty: the game's own data) for editing: in the registry's list the mod open
    // before is switched off and the chosen one on (the list file is not written); its packages
    // are found anew, the item data reloaded and the technology trees read again when asked.
    void SelectMod(const std::string& name);
    // A data package numbered after the highest becomes the current one; the item data is
    // reloaded and its resources file written as an empty document. False when that write failed.
    bool NewPackage();
    void SelectPackage(size_t position);
    // The package's name, its number when it has none.
    static std::string PackageLabel(const ModDataSources::Package& package);
    // The open mod's file beside the program (the game's own data without a mod).
    static std::string ModFilePath(const std::string& file);
    // Starts the desktop's "xdg-open" on the path, as one argument and without a shell; false
    // when it could not be started. ReapDesktopOpeners collects the finished ones without waiting.
    static bool OpenWithDesktop(const std::string& path);
    static void ReapDesktopOpeners();

    // ---- Property schemas ----
    // The three tables of "data/editor" (the item table with its skip list) and the entity
    // templates, read through the engine's file system.
    void LoadPropertySchemas();
    void LoadPropertyTable(const std::string& path, std::vector<PropertySet>& table,
                           std::vector<std::string>* skipList);
    void ApplyEntityTemplate(EntityInstance& entity);

    // ---- Technology trees ----
    // Reads every "data/*_techtree.csv" of the open mod into techTrees (in the order the engine
    // finds them) while techTrees is empty; nothing when it holds trees.
    void LoadTechTrees();
    // One tree file of the open mod's data; an empty tree when it cannot be read.
    void ReadTechTreeFile(TechTreeFile& tree, const std::string& fileName);
    // The technology texts of the game and the open mod, sorted by key.
    void LoadTechTexts();
    void InsertTechTreeColumn(TechTreeFile& tree, int32_t column);
    void DeleteTechTreeColumn(TechTreeFile& tree, int32_t column);
    // Writes every changed tree into the open mod's data folder; false when any could not be
    // written (that tree stays marked changed).
    bool SaveTechTrees();

    // ---- The data the reload reads (base game first, then the open mod). A missing file leaves
    // its lists empty. ----
    // The merged resource document, the brush entries with their icons and English titles, the
    // index by name (kept across reloads: its entries are updated or added, never dropped) and
    // the resource groups.
    void LoadResources();
    // The open mod's skeletal animations and the merged ones, each sorted by name.
    void LoadAnimations();
    // The open mod's sounds and the merged ones (these with their package), each sorted by name.
    void LoadSounds();
    // The open mod's planets and the merged ones (their documents keep what earlier reloads put
    // in them), and the names of the game's own blocks and items.
    void LoadPlanets();
    // "data/equip_skins.csv": an empty record first, then one per line of at least three fields.
    void LoadEquipSkins();
    // Loads the area file of that name under the open mod's "levels" folder into the world. True
    // when it loaded: the level name becomes the name, the camera is centred on the start and an
    // area without placement properties gets the defaults. A name that is not one relative path
    // inside the folder, a missing file and one that does not load change nothing and give false.
    bool LoadArea(const std::string& name);
    // The draw layers the editor switches off at its start.
    static constexpr int32_t kDisabledLayers[] = {13, 14, 73, 78, 79, 80, 83, 95, 96, 97, 98};
    static constexpr int32_t kStartGridSize = 100;

    // ---- The skin preview of the items editor ----
    // Dresses the three preview dwarves (front, profile and back view, made once) in the selected
    // resource's look: the body parts by sex and cloth (hair hidden under a helmet unless the item
    // allows it), its equipment skin from the skin table with pictures from its skin folder, its
    // "dskin" skin, the body animation of each view (the shield's with a shield) and, for a
    // "spine" weapon, the weapon in hand with its shooting animation. Nothing without a selected
    // resource, or for one with no equipment type, "dskin" or "spine" to show.
    void BuildSkinPreview();
    // The first property of the list of that name that is set; null when there is none.
    static const PropertyData* FindSetProperty(const std::vector<PropertyData>& properties, std::string_view name);
    // Where each preview dwarf stands relative to previewOrigin, in view order.
    static vec2f PreviewPlacement(size_t view);
    // The immediate-mode draw callbacks of the items editor's panels: the three dwarves (user data:
    // the editor); a particle effect centred on a square (user data: a new EffectPreview, which
    // the callback deletes); a picture at its own origin in white (user data: the engImage).
    struct EffectPreview
    {
        float x = 0.0f;
        float y = 0.0f;
        float size = 0.0f;
        float scale = 1.0f;
        engParticleEmitterRef* effect = nullptr;
    };
    static void DrawSkinPreviewCallback(const ImDrawList* list, const ImDrawCmd* command);
    static void DrawEffectPreviewCallback(const ImDrawList* list, const ImDrawCmd* command);
    static void DrawObjectPreviewCallback(const ImDrawList* list, const ImDrawCmd* command);
    static constexpr float kPreviewSkeletonScale = 0.24f;
    static constexpr float kPreviewDrawScale = 2.3f;

    // ---- A new mod ----
    // Turns the described mod into a folder under "mods" of starter files: its "info.xml", its
    // icon and preview pictures copied in (as "icon" and "preview" with their extensions), the
    // four empty data documents, a readme in each content folder, the mod's readme and example
    // creatures, with copyWorldTemplates also the example planet, its level, the two wave files
    // and the sky pictures, and the two empty text tables. The mod list is read anew, the new mod
    // becomes the open mod and the item data is reloaded. A name that is not one plain folder
    // name, or whose folder exists already, is refused (logged) and nothing is written: false.
    bool CreateModSkeleton(const ModSystem::ModInfo& mod, bool copyWorldTemplates);
    // The header line of a new mod's text tables: "key", then ";" and each language's column name.
    static std::string ModTextTableHeader();

    // ---- The mod windows (WorldEditorModWindows.cpp) ----
    // The mod info window's edit buffers, filled each time it opens, and its two pictures, made on
    // first use and kept for the whole run.
    struct ModInfoWindowState
    {
        std::array<char, 1024> name{};
        std::array<char, 1024> title{};
        std::array<char, 1024> description{};
        std::array<char, 1024> author{};
        std::array<int32_t, 2> version{1, 0};
        engImage* icon = nullptr;
        engImage* preview = nullptr;
    };
    static ModInfoWindowState& GetModInfoWindow();
    // The modal popup of that name over the mod form: its pictures, the name (typed for a new mod,
    // shown otherwise), the English title, description and author, the version and for a new mod
    // the template option (cleared in edit mode). True in the frame "OK" stores the buffers into
    // the form; the other languages' texts and the picture paths not picked here stay as they are.
    static bool ModInfoWindow(const char* name, ModSystem::ModInfo& form, bool isNew, bool& copyTemplates);
    // The typed name lower-cased and trimmed of blanks. In new-mod mode valid only when not empty,
    // not the name of a listed mod, and one plain folder name under "mods" that is not there yet
    // (what CreateModSkeleton accepts); always valid in edit mode.
    static bool ValidateModName(const std::string& typed, bool isNew, std::string& name);
    // The edit form's "OK" for the open mod: the picked pictures copied into its folder as "icon"
    // and "preview" with their extensions, the English texts and the version into its record, and
    // its "info.xml" written. False (nothing done) when the open mod is not listed.
    bool ApplyEditedMod(const ModSystem::ModInfo& form);
    // The upload window "Upload '<mod>' Mod###upload_mod" while its popup is open: the choice of
    // the item to update, "Query", "Upload", the status line with the progress and "Close" or
    // "Cancel" (which abandons a running upload).
    void UploadWindow();
    // Asks the workshop for the user's published items (nothing while it is busy); the answer
    // comes to OnWorkshopModsReceived.
    void StartWorkshopQuery();
    // "Upload": the open mod as a new item ("[new mod]" or a choice outside the list) or as an
    // update of the chosen item, its version raised past the item's when its major is not above
    // it. Nothing when the open mod is not listed.
    void StartModUpload();
    // The running upload's progress and state read; an ended upload is let go with its text.
    void PollModUpload();
    // The version rule of an update: the item's "major.minor" text (1.0 without a "."); when the
    // mod's major is not above the item's, the mod's minor becomes the larger minor plus one.
    static void RaiseUploadVersion(ModSystem::ModInfo& mod, const std::string& itemVersion);
    // The status line of an ended upload's state.
    static const char* UploadStatusText(int32_t state);
    // What the main menu keeps between frames for its mod windows: the mod form with its template
    // option, and the export selection (indexes of the offered language files) with its filter.
    struct MenuModState
    {
        ModSystem::ModInfo form;
        bool copyTemplates = false;
        std::vector<int32_t> exportSelection;
        bool onlyUnlocalized = false;
    };
    static MenuModState& GetMenuModState();
    // The menu's "Animation/Sound/Tech/Other Editor...": the popup "Collection Editor" opened and
    // a new collection editor made for this editor, replacing any earlier one
    // (WorldEditorCollectionHost.cpp).
    void OpenCollectionEditor();
    // The menu's commands and popups of the mod windows and the localisation: the import's file
    // dialog, the export, upload, new-mod and edit-mod popups opened for the pending command, and
    // every frame the windows that belong to them.
    void DrawModWindows(const std::string& pending);

    // ---- Making resources ----
    // A new resource at the end of resources: titles "<name>T" and "<name>D" (English title the
    // name, description "<name> desc"), the properties no_shop, no_char_inv and no_inv set to
    // true and written into its new "resource" element (appended to resourcesXml), and a new
    // "recipe" element producing it (appended to recipesXml). The name is not tested here.
    ResourceData* CreateItem(const std::string& name, const std::string& application);
    // A copy of the source at the end of resources, with its own pictures (loaded from the same
    // files) and its own resource, recipe, block and item elements (deep copies of the source's);
    // its particle effect and skeletal instance are not carried over. It keeps the source's name.
    ResourceData* DuplicateItem(const ResourceData& source);
    // No resource of the edited data has exactly this name.
    bool IsResourceNameFree(const std::string& name) const;
    // True while no mod is open; with one, false when the merged resources or the game's own
    // blocks or items use exactly this name.
    bool IsNameFreeInGame(const std::string& name) const;
    // Writes the resource's set properties into its resource element: the "properties" list
    // ("name=value", or the name alone), the properties of their own attribute (removed when not
    // set or empty) and the non-empty "param" children of a new "params" element (the old one
    // removed), then marks the resource changed.
    static void WritePropertiesToElement(ResourceData& resource);
    // The characters a typed id and a typed file name keep: a space becomes "_", and in a file
    // name also ",", ".", "/" and "\".
    static uint32_t FilterIdCharacter(uint32_t c);
    static uint32_t FilterFileNameCharacter(uint32_t c);
    // The immediate-mode input callbacks of the two filters (the typed character replaced, and
    // accepted).
    static int IdInputFilter(ImGuiInputTextCallbackData* data);
    static int FileNameInputFilter(ImGuiInputTextCallbackData* data);

    static std::string FormatBlockResource(const BlockResource& entry)
    {
        return EditorQueries::FormatBlockResource(entry);
    }
    // A block's drop list as the text of its "resource" attribute, and that text read into it
    // (appended, or with replace in place of what it held; the block reader replaces, the drop
    // panel's paste appends).
    static std::string FormatDropList(const ResourceBlock& block) { return EditorQueries::FormatDropList(block.drops); }
    static void ParseDropList(ResourceBlock& block, const std::string& text, bool replace)
    {
        EditorQueries::ParseDropList(block.drops, text, replace);
    }
    // Releases the pictures, the particle effect and the skeletal instance the resource owns, and
    // the pictures of its entity images; the pointers are cleared.
    static void ReleaseResourceObjects(ResourceData& resource);

    // The mod open in the editor, shared by its windows; empty while the game's own data is edited.
    static const std::string& GetOpenMod();
    static void SetOpenMod(const std::string& name);
    static UploadWindowState& GetUploadWindow();

    // ---- Files and the small widgets the windows share ----
    // The platform's open or save dialog, here the editor's own (EditorFileDialog.h; a test puts a
    // fake in its place): the chosen file's full path, several joined with ";" when multiSelect
    // allows them, the default extension added to a saved name that has none; empty on a cancel or
    // a failure. filter is "description\0pattern\0...\0" with a final NUL.
    static std::string ShowFileDialog(const std::string& initialFolder, const std::u16string& filter,
                                      const std::u16string& defaultExtension, bool multiSelect, bool save);
    // ToModFilePath into "gfx/blocks".
    static std::string ToModBlockImagePath(const std::string& path);
    // What the resource picker keeps for the whole run, shared by every caller.
    struct ResourcePickerState
    {
        std::array<char, 128> filter{};
        std::string selected;
    };
    static ResourcePickerState& GetResourcePicker();
    // The modal list of the resource groups under that popup name (the caller opens it in the same
    // id scope): the chosen resource id in the frame it is accepted (OK, Enter or a double click),
    // else the empty text. Entries of mods other than the open one are not listed.
    std::string ResourcePicker(const char* popupName);
    // Whether the picker lists the entry: the base game's and the open mod's entries whose id or
    // English title holds the filter, compared without regard to letter case (an empty filter
    // holds in every text).
    static bool PickerListsEntry(const Editor::SimpleResourceData& entry, const std::string& filter);
    // A text field over the string, which is first trimmed of spaces, line feeds, carriage returns
    // and tabs at both ends; true in the frame the user edits it.
    static bool EditText(const char* label, std::string& text, float width, bool multiLine);
    // The modal popup id (opened by the caller) with the text and one button; true in the frame
    // the button closes it.
    static bool MessagePopup(const char* id, const std::string& text, const char* button);
    // The first catalogue entry of a resource id; null when the catalogue has none.
    const Editor::SimpleResourceData* FindCatalogueEntry(const std::string& id) const;
    // Whether a typed name can be one file inside its folder: no "/", "\" or control character,
    // not "." or "..", and not empty unless allowEmpty.
    static bool IsPlainFileName(const std::string& name, bool allowEmpty);

    // ---- The items editor's records ----
    // With resourcesXml not loaded: the current package of the open mod (the game's own data when
    // none is open) read into the four documents and into resources, with their pictures and
    // English texts (see EditorItemRecords). Does nothing while resourcesXml is loaded.
    void LoadItemRecords();
    // The record's four elements unlinked from their documents' roots, then the first record of
    // its name released and removed; the items and the resource list are marked changed.
    void DeleteItemRecord(const ResourceData& record);
    // The value of the first entry named name; without one, a new entry with the storage.
    static void SetPropertyValue(std::vector<PropertyData>& values, const std::string& name, const std::string& value,
                                 int32_t storage);

    // Whether the item list's filter matches the record: empty, or found in its id or English
    // title, with exact case or (ignoreCase) with both sides lower-cased.
    static bool ItemMatchesFilter(const ResourceData& record, const std::string& filter, bool ignoreCase);
    // The item categories, in the order of the item list's tabs.
    static constexpr const char* kItemCategories[] = {"mining", "halfstuff", "equip", "block", "furniture", "food"};
    // The categories (an item's "application") with at least one record matching the filter with
    // exact case, in tab order.
    std::vector<std::string> OfferedItemCategories(const std::string& filter) const;
    // The record at from moved directly before the record at to, in resources and in the resources
    // document (its element replaced by a copy inserted before the target's); a selected record
    // stays selected at its new place. Onto itself, or outside the list, nothing moves.
    void MoveItemRecord(size_t from, size_t to);

    // ---- The items editor's window (WorldEditorItemsWindow.cpp) ----
    // What the window keeps for the whole run: the list's filter, the new item popup's id and its
    // two findings, the revert request (acted on at the next frame's start) with the name to select
    // again after it, and the clone popup's prefix and id.
    struct ItemsWindowState
    {
        std::array<char, 128> itemFilter{};
        std::array<char, 256> newItemId{};
        bool newItemIdUsed = false;
        bool newItemIdInDefault = false;
        bool revertRequested = false;
        bool reselect = false;
        std::string revertedName;
        std::string clonePrefix;
        std::array<char, 256> cloneId{};
        const ResourceData* cloneSource = nullptr;
    };
    static ItemsWindowState& GetItemsWindow();
    // The window "Items Editor" of tool 2 (nothing outside it): Ctrl+S saves, Ctrl+O reloads, a
    // pending revert runs, the records load when their documents are empty, then the list, the
    // new item button, "Revert Changes" and "Save" after a change, and the selected item's panels.
    void DrawItemsEditor();
    // The revert: the selected name kept for the next load, the four documents emptied, every
    // record released and dropped, the items no longer marked changed.
    void RevertItems();
    // The filter, one tab per category with matching items and the icon grid of the chosen tab:
    // a click selects, a drag moves before the target, the context menu removes.
    void DrawItemList();
    // The button "New Item" and its popup, which checks the typed id and creates the item in the
    // category of the tab last shown.
    void DrawNewItem();
    // The modal "Warning!!!##resource_modified", opened by a refused change of the selection.
    void DrawModifiedWarning();
    // The window's title, marked while items have unsaved changes.
    static const char* ItemsEditorTitle(bool modified);
    // Whether the selection may change: nothing selected, or the selected item has no unsaved change.
    bool MayLeaveSelectedItem() const;
    // The buttons the new item popup offers for its two findings.
    enum class NewItemButtons
    {
        kOk,
        kRewrite,
        kCancelOnly,
    };
    static NewItemButtons NewItemButtonsFor(bool idUsed, bool idInDefault);
    // The modal "Set new item id" of a copy of source, opened when open is set with a source; the
    // item list only draws it (cloning is not offered there).
    void CloneIdPopup(bool open, const ResourceData* source);
    // The file dialog for PNG images ("png" added to a saved name); its result as ShowFileDialog's.
    static std::string PickImageFile(const std::string& initialFolder, bool multiSelect, bool save);
    // Beside the list while an item is selected: its head panel and the tabs of its properties.
    void DrawSelectedItemPanels();
    // Writes every changed record into the four documents, saves them and the resource texts,
    // rebuilds the resource lists when records were added or removed, and clears both flags.
    void SaveItems();

    // ---- The property widget (WorldEditorPropertyWidgets.cpp) ----
    // Draws the schema row over the object's values (index: the position of the row's value, -1
    // for none, when a record is made from the row's start text); true in the frame the value
    // changed, which also marks the record edited and changed now.
    bool EditProperty(std::vector<PropertyData>& values, int32_t kind, const std::string& name,
                      const std::string& label, int32_t index, float min, float max, PropertySet& row,
                      const std::vector<PropertySet>& schema);
    // The (group, name) lists of every skeletal-animation and sound widget, kept for the run.
    static std::vector<std::pair<std::string, std::string>>& SpineChoices();
    static std::vector<std::pair<std::string, std::string>>& SoundChoices();
    // A new record's text: the initial value, replaced by the default when there is one (a check
    // box "true" or nothing, an int or float the default number or the minimum).
    static std::string PropertyStartText(const PropertySet& row);
    // A number's value text by kind ("%.0f", "x%.2f", "%.2f%%", "%.2f"), trailing zeros and a
    // trailing "." dropped after a "." except for int.
    static std::string FormatPropertyNumber(int32_t kind, float number);
    // Two numbers of a text cut at any of the separators (empty pieces dropped; one number gives
    // both, none gives 0, 0), and the text of a pair: one number when both are equal, else the
    // two joined by "-" (a range) or ",".
    static vec2f ParseVector2(const std::string& text, const char* separators);
    static std::string FormatPair(bool range, const vec2f& pair);
    // The value a check box gives an empty record: the default (or minimum) of the first other row
    // of its name, else "true" or "false" for an own attribute, else the row's default.
    static std::string CheckFillValue(const PropertySet& row, const std::vector<PropertySet>& schema, bool nowSet);
    // Rebuilds the row's choice list: matching files, skeletal animations or sounds, or the names
    // of the linked skeleton.
    void RefreshPropertyChoices(PropertySet& row, const std::vector<PropertyData>& values);

    // ---- The selected item's panels (WorldEditorItemPanels.cpp) ----
    // The selected record and the items marked as having unsaved changes.
    void MarkSelectedChanged();
    // Where the icon and block image dialogs start: the open mod's (or the game's) "gfx/item_icons"
    // and "gfx/blocks".
    static std::string ItemIconFolder();
    static std::string BlockImageFolder();
    // The head: read-only id, the two icons (picked, cleared, typed), category, the equipment slot
    // of an "equip" item, English title and description, shop count and cost.
    void DrawItemProperties();
    // The tab "Item properties": the item schema's rows for the item's category and class, each
    // through EditProperty (failed requirements disable their value), the warning for set values
    // no row names, and the element rewritten after a change.
    void DrawClassProperties();
    // Whether an enabled value of the item is named by no schema row of its category (or "all")
    // and by no "skip" row.
    bool ItemHasUncoveredValues(const ResourceData& item, std::string_view application) const;
    // The tab "Building block properties": the category and read-only gates, the block switch, the
    // type, the images, front layers, tileset, behaviour, draw settings, drops and properties.
    void DrawBuildingBlockProperties();
    void DrawBuildingBlockBody(ResourceData& item);
    // Switched on: a new "simple" block named after the item (dropping the item itself) unless it
    // has one, and "build" set to the item's id. Off: the block and its placed item removed from
    // their documents, with the tileset, images and drops, and "build" emptied.
    void SetBuildingBlock(ResourceData& item, bool on);
    // A new type: a placed item dropped when leaving "entity", the tileset when "simple" or
    // "entity" is involved, the images and the element's children (but its logic) always; an
    // "entity" gets a new item element named after the item. The same type changes nothing.
    void SetBlockType(ResourceData& item, const std::string& type);
    // A row of image buttons over paired paths and pictures (a click replaces, the context menu
    // removes) and the button adding picked images; true when something changed.
    bool DrawImageRow(std::vector<std::string>& files, std::vector<engImage*>& images, const char* menu,
                      const char* addLabel);
    // The block or entity schema walked over the values for the class key; true when a value
    // changed.
    bool DrawSchemaWalk(std::vector<PropertyData>& values, std::vector<PropertySet>& schema,
                        const std::string& classKey);
    // The drop table of the selected item's block: copy and paste through the editor's clipboard,
    // counts raised to 1 and to the minimum, chances, removal and a picked resource added.
    void DrawBlockDrops();

    // ---- The recipe panel and the skin tab (WorldEditorItemRecipe.cpp) ----
    // The crafting devices a recipe's "voduv_need" offers, no device first.
    static constexpr const char* kCraftingDevices[] = {
        "", "kitchen", "smithy", "lab", "millstone", "workbench", "workshop", "library", "upgrade_warehouse"};
    // Under the window's buttons: the nine ingredient slots (a recipe made by the first "+" or
    // "Change..."), "Clear recipe", the device, the produced count, the group and the technology.
    void DrawRecipe();
    // The tab "Skin properties": the hint for an item outside "equip", else the equip type and,
    // with one, the skin image (picked or reloaded) and its stored path.
    void DrawEquipSkin();
    // The count after "=" in a recipe's "produce", 1 without one; and the "produce" of a count:
    // the id, followed by "=" and the count only above 1.
    static int32_t ProduceCount(const char* produce);
    static std::string ProduceText(const std::string& id, int32_t count);
    // The technology-name table's (id, name) pairs ordered by name, and the name of an id (an id
    // the table lacks is added with an empty name).
    static std::vector<std::pair<std::string, std::string>> TechnologyChoices();
    static std::string TechnologyName(const std::string& id);
    // The skins the preview built from loaded skin pictures, let go before a changed skin is shown.
    void ReleaseSkinCache();
    // Where the skin image dialog starts: the open mod's (or the game's) "gfx/equip_skins".
    static std::string EquipSkinFolder();

    // ---- The item previews (WorldEditorItemPreviews.cpp) ----
    // Under the recipe panel: the skin preview (its controls, then the dwarves drawn by a
    // callback at the place they leave) and the block preview of the block's type with the
    // scale slider.
    void DrawItemPreviews();
    // Whether the dwarves are shown: an equip type with a skin file, or a set "dskin" or "spine".
    static bool ShowsSkinPreview(const ResourceData& item);
    // The block preview's scale, kept for the whole run.
    static float& BlockPreviewScale();
    // One tileset piece of a type's arrangement: the piece kind and variant, the placement
    // properties, its cell (column -1: the column's base, beside the column), mirrored, and the
    // row group it belongs to (the bridge's second row starts below the first).
    struct PreviewTile
    {
        const char* kind;
        int32_t variant;
        const char* placement;
        int32_t column;
        int32_t cellRow;
        bool mirrored;
        int32_t row;
    };
    static std::vector<PreviewTile> BlockPreviewTiles(std::string_view type);
    // One piece of the tileset fitted into the cell at (x, y) by the placement properties.
    static void DrawAtlasTile(int32_t kind, int32_t variant, float cell, float x, float y, const engImage* image,
                              const Properties* properties, bool mirrored);
    // The stubs where two diagonal blocks meet at (x + cell, y + cell): walls and solid blocks
    // with a tileset only.
    void DrawBlockStubs(float x, float y, float cell);
    static void DrawTileRows(const std::vector<PreviewTile>& tiles, float cell, const engImage* tileset);
    // The "simple" block's front layers over its cell, at the layer offset.
    static void DrawLayerImages(const EditorResourceBlock& block, const vec2f& corner, float cell);

    // One cell of the block preview at the screen point (WorldEditorItemPreviewCell.cpp): the
    // tileset's block piece, else block image imageIndex (modulo their count), else the skeleton
    // of "spine" (rebuilt when it changed this frame, "spine_ani" and "spine_skin" replayed) or
    // the entity's first image (all with "draw_all"); the tileset's border pieces when asked;
    // the block's effect (restarted when "effect" was edited) at "effect_offset" cells.
    void DrawItemPreview(const vec2f& position, float cell, bool withBorders, bool mirrored, int32_t imageIndex);
    // The callbacks' draw points of the last frame let go (the GUI has rendered it).
    static void ForgetPreviewCellDraws();
    // "x,y" as two numbers; one number gives both.
    static vec2f EffectOffset(const std::string& text);

    // ---- The entity block's tables (WorldEditorEntityParams.cpp) ----
    // The "params:" table (each value's widget from the template's definition of its name: a
    // skeleton, sound or resource choice, a name of the skeleton its source names, else text) and
    // beside it the "states:" table (each state's animation from the entity's "spine"); the value
    // widgets are "value_%d" counted across both tables. A change marks the record changed.
    void DrawEntityParamsAndStates(ResourceData& record, const EntityTemplate* entityTemplate);
    // The names a parameter type picks from the entity's skeleton.
    enum class SkeletonNameKind
    {
        kNone,
        kAnimations,
        kSkins,
        kBones,
        kSlots,
        kEvents,
    };
    static SkeletonNameKind SkeletonKindOf(std::string_view type);
    // The names of that kind of the first skeletal animation named skeleton, an empty name first
    // (the skeleton read for them and let go); false, names untouched, when none has a path.
    bool ReadSkeletonNames(const std::string& skeleton, SkeletonNameKind kind, std::vector<std::string>& names) const;
    // The value of the first parameter of the name; empty when none.
    static const std::string& FirstParamValue(const std::vector<Entity_Param>& params, const std::string& name);

    // ---- Property lists ----
    // Appends to the (empty) list the values of the element's "properties" attribute: its
    // ","-separated items trimmed of spaces, each "name" or "name=value" (further "=" pieces and
    // empty pieces dropped, an item without pieces passed over), set and marked changed in this
    // frame; a name already in the list keeps its first value. The first schema row of the name
    // gives its default text to an empty value and its "&" mark.
    static void ReadPropertyList(std::vector<PropertyData>& values, const engXmlNode& element,
                                 const std::vector<PropertySet>& schema);

    // ---- The area windows of the rooms editor ----
    // The load list's filter and selection and the save popup's name, kept for the whole run.
    struct AreaWindowState
    {
        std::array<char, 128> filter{};
        int32_t selected = -1;
        std::array<char, 128> saveName{};
    };
    static AreaWindowState& GetAreaWindows();
    // The area files the load list shows, scanned anew by each command that opens it.
    static std::vector<Editor::AreaData>& GetAreaList();
    // The popup "Load Area" when its caller has opened it: the filtered list; OK or a double click
    // loads the selected area.
    void LoadAreaWindow();
    // The tools window's "Save" button and its popup "Save Area", which writes the edited world as
    // an area of the open mod's "levels" folder.
    void SaveAreaWindow();
    // The window "Properties" over the edited world's placement settings (nothing in preview mode).
    void AreaPropertiesWindow();
    // Writes the edited world as the area of that name in the open mod's "levels" folder (through
    // NAME.tmp); the name becomes the level name. False when the name is not one file name or the
    // file could not be written.
    bool SaveArea(const std::string& name);
    // The file name "Save Area" writes for a typed name: ".map" added unless the name holds it
    // anywhere (an empty name gives ".map"); false for a name that is not one file name.
    static bool AreaSaveName(const std::string& typed, std::string& name);
    // The edited world's variables; null without a world.
    WorldVariables* AreaVariables();

    // ---- The technology-tree editor ----
    // What the editor keeps for the whole run besides the trees.
    struct TechTreeWindowState
    {
        int32_t selected = -1;
        bool renaming = false;
        std::array<char, 250> name{};
        std::vector<std::string> copySources;
        std::string copySource;
        TechTreeCell backup;
        std::string swapName;
        std::string swapTitle;
        bool remove = false;
        int32_t pendingInsert = -1;
        int32_t pendingRemove = -1;
        std::string duplicateTitle;
    };
    static TechTreeWindowState& GetTechTreeWindow();
    // The window "TechTree Editor" of tool 1 and its commands; outside tool 1 the trees are
    // dropped.
    void TechTreeEditor();
    // The entries of an item's context menu inside its open popup: moves and removal.
    void TechItemContextMenu(const std::string& itemName, TechTreeCell& cell, TechTreeFile& tree);
    // The tree's changed flag set exactly when one of its cells is changed.
    static void RefreshTreeChangedFlag(TechTreeFile& tree);
    // The commands of the window, one each. A new tree of two empty columns, or a copy of the
    // game's tree copySource into the open mod's data; appended and selected.
    void NewTechTree(const std::string& name, const std::string& copySource);
    // The tree's file renamed in the open mod's data (when on disk) and its name changed; false
    // (nothing moved or changed) for a name that is not one file name.
    bool RenameTechTree(size_t index, const std::string& name);
    // The tree's file deleted (when on disk) and the tree dropped; the selection moves to 0.
    void DeleteTechTree(size_t index);
    // Adds the catalogue's resource to the cell; false with the duplicate's cell title set when an
    // item of that id is in any cell of the tree already, or when the catalogue lacks the id.
    bool AddTechItem(TechTreeFile& tree, TechTreeCell& cell, const std::string& id, std::string& duplicateTitle);
    // The properties popup's OK: removal, or the swap with the chosen cell.
    void ApplyTechCellProperties(TechTreeFile& tree, TechTreeCell& cell);
    // The properties popup's Cancel: the backup back when the cell changed.
    void CancelTechCellProperties(TechTreeFile& tree, TechTreeCell& cell);
    // The column width of a tier: the largest max(300, 30 + 50 * items) of its cells, 0 without.
    static int32_t TechColumnWidth(const TechTreeFile& tree, int32_t tier);
    // The outlines of a cell's link arrows for the screen point p right after the cell (already
    // lowered by 30 in the first slot row), the column width w and the tree's slot count: forward,
    // then down (not in the last slot row), then up (not in the first).
    using Triangle = std::array<vec2f, 3>;
    static std::vector<Triangle> TechLinkArrows(const TechTreeCell& cell, vec2f p, int32_t width, int32_t slots);

    // ---- Members ----
    BlockType* brushBlock = nullptr;
    int32_t brushLayer = kBothLayers;
    // Copied at the start of every frame from the input's Shift: while set, the pointer edits areas.
    bool shiftHeld = false;
    bool eraseMode = false;
    std::vector<TechTreeFile> techTrees;
    std::vector<std::string> techTreeFiles;
    EditorClipboard clipboard;
    EditorUndoStack undo;
    // The editor's own world, made by Start; never the game's.
    Ref<World> world;
    // While "Preview Mode" is on: a second world set up from world.
    Ref<World> previewWorld;
    std::string levelName = kUnknownLevel;
    int32_t screen = kNoScreen;
    CellPos pointerCell{0, 0};
    bool panLeft = false;
    bool panRight = false;
    bool panUp = false;
    bool panDown = false;
    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
    vec2i lastPointer{0, 0};
    bool leftDown = false;
    // Held for panning.
    bool rightDown = false;
    bool dragged = false;
    bool ctrlHeld = false;
    CellPos lastPaintCell{0, 0};
    CellPos dragStartCell{0, 0};
    // The layout "ui_editor_segment": the buttons shown on the hovered area.
    std::shared_ptr<engLayout> segmentLayout;
    int32_t hoveredArea = -1;
    bool autoBuildWalls = false;
    CellPos eventCell{0, 0};
    ModDataSources modSources;
    ModDataSources baseSources;
    engXml resourcesXml;
    engXml allResourcesXml;
    engXml blocksXml;
    engXml itemsXml;
    engXml recipesXml;
    engXml modAnimationsXml;
    engXml allAnimationsXml;
    engXml allSoundsXml;
    engXml modSoundsXml;
    std::vector<ResourceData> resources;
    std::vector<Editor::SimpleResourceData> brushResources;
    ResourceIndex resourceIndex;
    std::vector<ResourceGroup> resourceGroups;
    bool resourcesChanged = false;
    bool resourcesDirty = false;
    ResourceData* selectedResource = nullptr;
    std::vector<PropertySet> itemSchema;
    std::vector<PropertySet> blockSchema;
    std::vector<PropertySet> entitySchema;
    std::vector<std::string> itemSkipKeys;
    std::vector<Editor::KeyValModString> techTexts;
    std::vector<AnimationSpine> modAnimations;
    std::vector<AnimationSpine> allAnimations;
    std::vector<Sound> modSounds;
    std::vector<Sound> allSounds;
    std::vector<EquipSkins> equipSkins;
    std::vector<EntityTemplate> entityTemplates;
    std::vector<Ref<SpineAnimationEntity>> previewAnimations;
    // The skins the preview built (item skins and the dwarves' combined skins); let go at its
    // next rebuild, and with the editor.
    std::vector<SpineSkin> previewSkins;
    bool showMale = true;
    bool showCloth = true;
    engXml allPlanetsXml;
    engXml modPlanetsXml;
    std::vector<PlanetType> modPlanets;
    std::vector<PlanetType> allPlanets;
    vec2f previewOrigin{0.0f, 0.0f};
    DRM_Workshop::Items workshopMods;
    std::unique_ptr<CollectionEditor> collectionEditor;
    std::vector<std::string> baseBlockNames;
    std::vector<std::string> baseItemNames;
    std::string newItemApplication;
    bool levelLoaded = false;
    // Set by every frame: the application's wheel zooms the view (and the middle button resets
    // the zoom) while the editor runs.
    bool wheelZoomAllowed = false;

private:
    // The data sources of the game and of the open mod, found when they are not yet (the open
    // mod's afresh once another mod is open).
    void PrepareSources();
    // The index entry of the record's name becomes the record; a new name is appended.
    void SetIndexEntry(const Editor::SimpleResourceData& entry);
    // One saved cell written back into the world.
    void RestoreCell(World& edited, const EditorUndoStack::SavedCell& saved);
    // The front layer's part of painting.
    void PaintFront(World& edited, BlockType& brush, const CellPos& at);
    // The brush's "ani_time_offset" edited in the GUI's default window (an input and a slider of
    // 0 to 1); a change is stored as an absolute number and the brush's cell animations are made
    // again.
    void EditAnimationTimeOffset(BlockType& brush);
    // A segment button's command on the hovered area.
    void OnSegmentButton(const HashString& button);
    // A left or right press on an area's number strip changes its number; whether one was hit.
    bool OnLabelStrip(int32_t kind, int32_t x, int32_t y, float zoom);
    // The area of the Shift-drag rectangle, added when it spans more than one row.
    void AddAreaFromDrag();
    static void SortAreas(std::vector<RegionMark>& areas);
    static std::vector<ItemEntity*> EntitiesAt(const World& shown, const CellPos& cell);
    // The strips and labels of the placed areas of a world marked as a preview.
    void DrawPlacedAreas(World& shown);
    // The technology-tree editor's grid of the selected tree, one cell of it (its column width and
    // the number of cells drawn before it in this frame) and the cell's properties popup.
    void DrawTechTreeGrid(TechTreeFile& tree);
    void DrawTechCell(TechTreeFile& tree, TechTreeCell& cell, int32_t width, int32_t drawn);
    void DrawTechProperties(TechTreeFile& tree, TechTreeCell& cell);
    // Deletes every resource icon that no brush entry, index entry or technology-tree item
    // points to any more.
    void ReleaseUnusedIcons();

    // Every resource icon the loaders made and not yet released.
    std::vector<engImage*> m_icons;
    // The new area popup's typed size.
    int32_t m_newWorldWidth = kStartWorldSize;
    int32_t m_newWorldHeight = kStartWorldSize;
};
