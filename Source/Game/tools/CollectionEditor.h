// The collection editor: a modal window of the world editor over five collections of the open
// mod's data, one tab each: its skeletal animations and sounds (which the world editor holds), the
// titles of its technologies, the game items it removes and the equipment a colony starts with
// (which this editor reads and writes itself). It tracks a changed flag per collection, saves the
// changed ones and on "Close" drops the unsaved settings of the changed animation entries.
//
// The three files of its own, every text line ended by CR LF, each replaced through NAME.tmp:
// - "lang/tech_locale.csv" of the open mod: the header "key;russian;...;chinese_t", then one line
//   per row, its columns joined by ";" (a row keeps as many columns as it was read with);
// - the package's "data/remove_items%s.txt": one resource name per line, empty lines kept;
// - the package's "data/initial_equipment%s.xml": under the root "root" one "equip" element per
//   entry with "name", "levels", "include", "exclude" (lists joined by ","), "slot", "count" and
//   "enable_recipe", in this order.
#pragma once

#include "Source/Game/saves/ModDataSources.h"
#include "Source/Game/tools/SimpleResourceData.h"
#include "core/ReferenceCount.h"
#include "core/Vec2.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CollectionEditor;
class engSound;
class SpineAnimationEntity;
struct ImDrawList;
struct ImDrawCmd;

// What the collection editor needs of the world editor that made it.
class ICollectionEditorHost
{
public:
    virtual ~ICollectionEditorHost() = default;
    // The open mod (empty: the game's own data).
    virtual std::string OpenModName() const = 0;
    // The open mod's packages; the current one is the edited package.
    virtual const ModDataSources& PackageSources() const = 0;
    // The missing folders of a file about to be written made, also where the folder exists only
    // in a pack.
    virtual void PrepareFolders(const std::string& file) = 0;
    // Every animation entry written into its element and unmarked, the animation document saved
    // to the package's file, and the animation lists read again from it.
    virtual void SaveAnimations() = 0;
    // The same for the sound entries and their document.
    virtual void SaveSounds() = 0;
    // The technology titles read again (after the technology texts were written).
    virtual void ReloadTechnologyTitles() = 0;
    // Every animation entry marked changed read again from its element.
    virtual void RereadChangedAnimations() = 0;
    // The resource list's entry of that name; a name it lacks gives its empty entry.
    virtual const Editor::SimpleResourceData& FindResource(const std::string& name) const;
    // The resource picker under that popup name: the chosen name in the frame it is accepted, else
    // the empty text.
    virtual std::string PickResource(const char* popupName);
    // The names of the planet types in their order.
    virtual std::vector<std::string> PlanetNames() const;
    // The page of the "Sounds" tab over the world editor's sound entries (nothing by default).
    virtual void DrawSoundsTab(CollectionEditor& editor);
    // The page of the "Animations" tab over the world editor's animation entries (nothing by
    // default).
    virtual void DrawAnimationsTab(CollectionEditor& editor);
};

class CollectionEditor
{
public:
    // The popup the menu opens for it.
    static constexpr const char* kPopupName = "Collection Editor";
    static constexpr const char* kTabBarName = "#collection_editor_tabs";
    static constexpr const char* kTechnologyTextsFile = "lang/tech_locale.csv";
    // The package file kinds of the collections (ModDataSources' table).
    static constexpr int kSoundsKind = 8;
    static constexpr int kAnimationsKind = 9;
    static constexpr int kRemovedItemsKind = 10;
    static constexpr int kInitialEquipmentKind = 11;

    // One entry of the starting equipment.
    struct InitialEquipEntry
    {
        std::string name;
        // -1 when the file gives none.
        int32_t slot = -1;
        // Planet names, or the single word "all".
        std::vector<std::string> include;
        std::vector<std::string> exclude;
        // Level numbers "1" to "20", or "all".
        std::vector<std::string> levels;
        int32_t count = 1;
        bool enableRecipe = false;
    };

    // All lists empty, every flag false, no animation selected; the belt speed 50. A null host is
    // allowed for a window that only draws.
    explicit CollectionEditor(std::unique_ptr<ICollectionEditorHost> host);
    virtual ~CollectionEditor();
    CollectionEditor(const CollectionEditor&) = delete;
    CollectionEditor& operator=(const CollectionEditor&) = delete;

    // The window for one frame (nothing and false while its popup is not open, or without a GUI
    // frame): the five tabs, "Save", "Close" and while anything is unsaved "has changes!". True
    // in the frame "Close" was pressed, after the changed animation entries were read again.
    virtual bool Draw();
    // Writes every changed collection, then clears all five flags, also when a write failed. The
    // removed-items file is written only when its list is not empty.
    void Save();
    // "Close" without the window: the changed animation entries read again.
    void Close();
    bool HasChanges() const;

    // The technology texts of the open mod; a missing file leaves the list empty.
    void LoadTechnologyTexts();
    // False when the file could not be written (the old one stays).
    bool SaveTechnologyTexts();
    void LoadRemovedItems();
    bool SaveRemovedItems();
    void LoadInitialEquipment();
    bool SaveInitialEquipment();

    // The tabs' pages; empty until their windows are built.
    void DrawAnimationsTab();
    void DrawSoundsTab();
    void DrawTechnologiesTab();
    void DrawRemovedItemsTab();
    void DrawInitialEquipmentTab();

    // The level choices of the starting equipment: "1" to "20".
    static const std::vector<std::string>& LevelChoices();
    // An edited slot kept within -1 to 15, an edited count at 0 or more.
    static int32_t ClampSlot(int32_t slot);
    static int32_t ClampCount(int32_t count);
    // A planet list holding "all" becomes the single word "all".
    static void CollapseAllPlanets(std::vector<std::string>& planets);
    // Per technology row whether another row has the same key (an empty row's key is empty).
    static std::vector<bool> DuplicateTechnologyKeys(const std::vector<std::vector<std::string>>& rows);

    // What the skeleton preview's draw-list callback draws: the skeleton at the ground point,
    // offset, scaled and mirrored as the selected entry says.
    struct PreviewDraw
    {
        SpineAnimationEntity* entity = nullptr;
        vec2f position{0.0f, 0.0f};
        vec2f offset{0.0f, 0.0f};
        float scale = 1.0f;
        bool mirror = false;
    };
    static PreviewDraw& PreviewDrawState();
    // The draw-list callback of the skeleton preview; its user data is a PreviewDraw.
    static void DrawPreviewCallback(const ImDrawList* list, const ImDrawCmd* command);
    // The preview's geometry for an area whose top-left corner is (x0, y0): the x of each vertical
    // grid line, the y of each horizontal one, the x of each belt tick.
    static std::vector<float> GridColumns(float x0, float zoom);
    static std::vector<float> GridRows(float y0, float zoom);
    static std::vector<float> BeltTicks(float x0, float beltOffset, float zoom);
    // The event log aged at now (milliseconds): entries one second old or older removed, the
    // others' names with their ages in seconds (0 to 1).
    static std::vector<std::pair<std::string, float>> AgeEventLog(std::vector<std::pair<int64_t, std::string>>& log,
                                                                  int64_t now);
    // The clock of the event log: the system clock in milliseconds unless a test sets another.
    static int64_t (*&EventClock())();

    // The files this editor writes; empty without a host.
    std::string TechnologyTextsPath() const;
    std::string PackageFile(int kind) const;

    bool AnimationsChanged = false;
    bool SoundsChanged = false;
    bool TechnologiesChanged = false;
    bool RemovedItemsChanged = false;
    bool InitialEquipmentChanged = false;
    std::string SelectedBone;
    int32_t SelectedAnimation = -1;
    // Recent animation events of the preview: time in milliseconds, event name.
    std::vector<std::pair<int64_t, std::string>> EventLog;
    // The key, then one text per language.
    std::vector<std::vector<std::string>> TechnologyRows;
    std::vector<std::string> RemovedItems;
    std::vector<InitialEquipEntry> InitialEquipment;
    // The skeleton of the preview; none until the preview makes one for the selected entry.
    Ref<SpineAnimationEntity> PreviewEntity;
    // The sound "Play" started; none while nothing plays.
    std::unique_ptr<engSound> PreviewSound;
    bool ShowBelt = false;
    float BeltOffset = 0.0f;
    float BeltSpeed = 50.0f;

private:
    std::unique_ptr<ICollectionEditorHost> m_host;
};
