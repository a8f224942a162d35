// The colony's diary: a book on the layout "mess_diary" with three tabs shown as spreads of two
// facing pages, turned with "prev" and "next" or chosen through "pages": the quest tasks the
// player works on (newest first, measured onto the pages), the creature kinds of the bestiary
// (one a page, in the order of discovery) and fixed pages of notes. A tab without content falls
// back to the notes and hides its switch; a press outside the book closes it.
#pragma once

#include "Source/Game/hud/Dialog.h"
#include "Source/Game/render/Sprite.h"
#include "core/HashString.h"
#include "core/ReferenceCount.h"
#include "framework/layout/engLayout.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class QuestInstance;
class TiXmlElement;
class engXmlNode;

// One picture the diary paints over a layout element "ico" (a task's picture).
struct DiaryIcon
{
    Ref<Sprite> sprite;
    // The element's screen position when the entry was made.
    vec2f position{0.0f, 0.0f};
    float boxWidth = 50.0f;
    float boxHeight = 50.0f;
};

// One creature kind of the bestiary tab, from the catalogue "data/beastiary.xml".
struct BestiaryEntry
{
    HashString name;
    std::string file;
    // 0 harmless, 1 no danger, 2 danger, 3 great danger.
    int32_t hostility = 2;
    std::string title;
    std::string description;
};

class DiaryDialog : public Dialog
{
public:
    enum DiaryPage : int32_t
    {
        kTasks = 0,
        kBestiary = 1,
        kNotes = 2,
    };
    static constexpr const char* kLayoutName = "mess_diary";
    static constexpr const char* kCatalogueFile = "data/beastiary.xml";
    // The spread the notes open at on a biome level.
    static constexpr int32_t kBiomeNotesSpread = 6;
    static constexpr size_t kMaxTasks = 999;
    static constexpr int32_t kTaskSlots = 4;
    // A task slot's height counts this much less when the slots are stacked onto a page.
    static constexpr float kSlotOverlap = 20.0f;
    static constexpr float kIconBox = 50.0f;

    explicit DiaryDialog(DiaryPage tab);
    ~DiaryDialog() override;

    bool CanBeShown() const override { return true; }
    // Shows the window on its tab and starts the tutorial of the opened diary.
    void Show() override;
    // Starts the tutorial of the closed diary and marks the tab tutorials done.
    int32_t Hide() override;
    // Page turns, tab switches and the "pages" choice; always 0.
    uint32_t OnRequest(const engRequest& request) override;
    // A press outside "hittest" closes the diary; it is left to the HUD when it falls on "hit_p".
    bool OnPointer(int32_t kind, int32_t x, int32_t y) override;
    // Ctrl+A on the bestiary tab in cheat mode lists every creature kind.
    bool OnKey(int32_t key, bool pressed) override;

    // Rebuilds the current tab; a tab without content falls back to the notes.
    void Refresh();
    void ShowPageNumbers();
    void ShowNotesPage();

    // The tasks tab: the unfinished active tasks newest first, their spreads, one spread shown.
    void CollectTasks();
    void LayoutTaskPages();
    void ShowTasksPage();
    // The bestiary tab: the discovered kinds that the catalogue lists, one spread shown.
    void BuildBestiaryList();
    void ShowBestiaryPage();

    // The catalogue entries of a "data/beastiary.xml" root: every element child from the first
    // "beast" on, with their texts looked up.
    static std::vector<BestiaryEntry> ReadCatalogue(const TiXmlElement* root);
    // Reads "data/beastiary.xml" into out; false when the file cannot be loaded.
    static bool LoadCatalogue(std::vector<BestiaryEntry>& out);
    // For each discovered name in order, the first catalogue entry of the same hash whose name
    // equals it without regard to case (A to Z); names without an entry are left out.
    static std::vector<BestiaryEntry> MatchDiscovered(const std::vector<BestiaryEntry>& catalogue,
                                                      const std::vector<std::string>& names);
    // The danger level of a "hostility" attribute: 2 for an unknown text.
    static int32_t HostilityLevel(std::string_view text);
    // The short thousands form of the experience award.
    static std::string ShortThousands(int32_t value);

    DiaryPage GetMode() const { return mode; }
    int32_t GetPage() const { return page; }
    void SetPage(int32_t value) { page = value; }
    int32_t GetPageCount() const { return pageCount; }
    int32_t GetPageTotal() const { return pageTotal; }
    const std::vector<BestiaryEntry>& GetBestiary() const { return bestiary; }
    const std::vector<Ref<QuestInstance>>& GetTasks() const { return tasks; }
    const std::vector<std::vector<int32_t>>& GetTaskSpreads() const { return taskSpreads; }
    const std::vector<DiaryIcon>& GetIcons() const { return icons; }

    // Paints the diary's icons over the elements named "ico".
    class ItemDrawListener : public engLayout::Listener
    {
    public:
        explicit ItemDrawListener(DiaryDialog* dialog) : m_dialog(dialog) {}
        bool OnDrawObject(engLayoutObject* object, bool before) override;

    private:
        DiaryDialog* m_dialog;
    };

private:
    // Checks the tab's switch, unchecks the two others; shows its group and hides the others.
    void SetTab(DiaryPage tab);
    void SetChecked(std::string_view name, bool on);
    void SetVisible(std::string_view name, bool on);
    void ShowPrevNext();
    // Drops the newest pending request, twice: the switches just unchecked are no tab choices.
    void DropTwoNewestRequests();
    void ShowTask(engLayoutObject* slot, QuestInstance& task);

    std::vector<DiaryIcon> icons;
    std::vector<BestiaryEntry> bestiary;
    std::vector<Ref<QuestInstance>> tasks;
    int32_t page = 0;
    int32_t pageCount = 0;
    int32_t pageTotal = 0;
    std::vector<std::vector<int32_t>> taskSpreads;
    DiaryPage mode = kTasks;
    bool openAtLastPage = false;
};
