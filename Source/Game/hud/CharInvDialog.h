// The character window of the running game: one dwarf of the colony at a time, with its name,
// vitals, armour and attack, skills and statistics, its eight equipment slots, and the colony's
// stock of equippable and usable items in three category tabs of twenty cells a page. The player
// equips by dragging an item onto the slots or by double-clicking it, takes an item off by
// dragging it back onto the stock, steps through the dwarves and releases a dead dwarf's soul.
// The portrait is the dwarf's own skeleton in an inventory pose, dressed in its skins and
// equipment; the cells show the item tooltip while the pointer rests on them.
#pragma once

#include "Source/Game/hud/ActionMenu.h"
#include "Source/Game/hud/Dialog.h"
#include "Source/Game/hud/LayoutHintEquip.h"
#include "Source/Game/hud/TabsContainer.h"
#include "Source/Game/render/SpineAnimationEntity.h"
#include "Source/Game/render/Sprite.h"
#include "framework/layout/engLayout.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class SpineAttachesBehaviour;
class VoduvResource;
class Worker;
class engLayoutButton;
class engLayoutHint;

class CharInvDialog : public Dialog
{
public:
    enum class TabEnum : int32_t
    {
        Tools = 0,
        Clothes = 1,
        Other = 2,
    };
    using Tabs = TabsContainer<TabEnum, int>;

    static constexpr const char* kLayoutName = "ui_char_info";
    static constexpr int32_t kPageSize = 20;
    static constexpr int32_t kSlotCount = 8;
    // The equip request of a client: id, size in bytes.
    static constexpr uint8_t kEquipMessage = 80;
    static constexpr size_t kEquipMessageSize = 17;

    CharInvDialog();
    ~CharInvDialog() override;

    void Show() override;
    uint32_t OnRequest(const engRequest& request) override;
    uint32_t Update(float dt) override;
    bool OnPointer(int32_t kind, int32_t x, int32_t y) override;
    bool OnKey(int32_t key, bool pressed) override;
    bool CanBeShown() const override { return true; }
    void Draw() override;

    const char* GetDragName() const override { return "CharInvDialog"; }
    DragData GetDragData(const vec2i& point) override;
    bool HitTest(const vec2i& point) override;
    bool OnDrop(const DragData& data, const vec2i& point) override;

    // ---- The dwarves ----
    // Lists the dwarves that can be shown (living ones first, the latest arrival first, then the
    // dead awaiting release in the order they died) and picks the HUD's selected one, else the
    // last; closes the window when there is none.
    void CollectDwarves();
    const std::vector<Worker*>& GetDwarves() const { return m_dwarves; }
    int32_t GetCurrentIndex() const { return m_current; }
    // The dwarf shown; null when the index lies outside the list.
    Worker* GetCurrentDwarf() const;

    // ---- The stock ----
    void ResetTabs();
    void FillTabs();
    void RefreshCategories(bool keepPage);
    void RefreshPage();
    void RefreshPageButtons();
    // Selects a stock or slot cell; the selected item, or -1.
    int32_t SelectCell(engLayoutObject* element);
    void OnRefreshResourceCount(int resource);
    Tabs& GetTabs() { return *m_tabs; }
    int32_t GetSelectedItem() const { return m_selectedItem; }
    int32_t GetSelectedSlot() const { return m_selectedSlot; }
    ActionMenu* GetActionMenu() const { return m_actionMenu.Get(); }

    // ---- Equipment ----
    // Why a dwarf cannot take an item in any slot: not a valid resource, none in stock, a hero's
    // hands only hold picks and axes, or a slot the dwarf's limitations lock.
    static bool MayEquip(const Worker& dwarf, int32_t resource);
    // The slot an item goes into when dropped beside its slot or double-clicked: its class's slot;
    // an "item" goes beside an item of the same kind (a bag by a bag, a shield by a shield),
    // else into the free one of the two.
    static int32_t ChooseSlot(const Worker& dwarf, int32_t resource);
    // The client's equip request, byte for byte: id 80, the dwarf's id (8 bytes, low word first),
    // the resource and the slot (4 bytes each, little-endian).
    static std::array<uint8_t, kEquipMessageSize> EquipRequestMessage(uint64_t dwarfId, int32_t resource, int32_t slot);
    void EquipCurrent(int32_t resource, int32_t slot);
    void EquipAndRefresh(int32_t resource, int32_t slot);
    // On a client of a networked game, asks the host to equip the current dwarf.
    void SendEquipRequest(int32_t resource, int32_t slot);
    // "EquipWorker": a peer equipped a dwarf. An unknown dwarf, a slot outside 0 to 7 or an
    // unknown resource is ignored.
    void OnEquipWorker(uint64_t dwarfId, int resource, int slot);
    engLayoutObject* GetSlotCell(int32_t slot) const;
    engLayoutObject* FindSlotCellAt(const vec2i& point) const;

    // ---- The dwarf's values ----
    // The armour of the worn items: each "armor" value times 20, rounded, summed.
    static int32_t ArmorOf(const Worker& dwarf);
    // The attack of the weapon, or of the better tool without one, raised by the fighting skill.
    static int32_t AttackOf(const Worker& dwarf);
    // The scales of the three pips of a value: the full scale for each whole third, a share of
    // the scale for a third begun by more than a tenth, 0 for a hidden pip.
    static std::array<float, 3> PipScales(float value, float maximum, float fullScale);
    void RefreshPortrait();
    void RefreshArmorAttack();
    void RefreshVitals();
    void RefreshSkills();
    void RefreshStatistics();
    // The pose the portrait plays ("inventory", "inventory_spirit" ...).
    const std::string& GetPortraitPose() const { return m_portraitPose; }
    // The skeleton drawn as the dwarf's portrait; null when the dwarf's pose has no skeleton.
    SpineAnimationEntity* GetPortrait() const { return m_portrait.Get(); }
    // Plays the named animation of the dwarf's animation table on the portrait, looping or once;
    // false when the portrait or the dwarf's animation of that name is missing.
    bool PlayPortraitAnimation(const char* name, bool loop);
    // Draws the portrait at the element: three times the element's scale (0.8 of that for a
    // beast); nothing when the portrait is not the shown dwarf's.
    void DrawPortraitAt(const engLayoutObject& element);
    // The shown dwarf is dead and its soul awaits release.
    bool AwaitsRelease() const;
    void PlayRevivalAnimation();
    void ConfirmReleaseSoul();
    void OnRevivalAnimationEnd();
    // The warning box of a refused book.
    void ShowWarning();
    Dialog* GetWarning() const { return m_warning.Get(); }

    static CharInvDialog* Current() { return s_current; }

    // An item icon drawn in place of a cell's picture, with the screen position of its element.
    struct CellIconRecord
    {
        Ref<Sprite> icon;
        vec2f position{0, 0};
    };
    const std::vector<CellIconRecord>& GetStockIcons() const { return m_stockIcons; }
    const std::vector<CellIconRecord>& GetSlotIcons() const { return m_slotIcons; }
    // The icon flying into its slot after an equip (fitted to 60 pixels, 0.3 s from where it was
    // taken to the slot's cell); null when none flies. The page is rebuilt when it lands.
    Sprite* GetFlyingIcon() const { return m_flyingIcon.Get(); }
    // The hints shown while the pointer rests on an element: an empty tool or weapon slot's, the
    // werewolf mark's. Null when the layout has no hint panel.
    engLayoutHint* GetHint() const { return m_hint.get(); }
    // The item tooltip of the stock and slot cells: each filled cell is bound to its item.
    LayoutHintEquip* GetEquipHint() const { return m_equipHint.Get(); }
    // The tutorial started when the weapon named "club" is equipped.
    static constexpr const char* kClubTutorial = "the_end";
    static constexpr float kFlyTime = 0.3f;
    static constexpr float kPortraitScale = 3.0f;
    static constexpr float kBeastPortraitShare = 0.8f;
    static constexpr float kFlyingIconSide = 60.0f;

    // The layout's listener: draws the item icons in the stock and slot cells and the selected
    // item's icon, and shows the statistics while the pointer rests on their marker.
    class ItemDrawListener : public engLayout::Listener
    {
    public:
        explicit ItemDrawListener(CharInvDialog* dialog) : m_dialog(dialog) {}
        CharInvDialog* GetDialog() const { return m_dialog; }
        bool OnDrawObject(engLayoutObject* object, bool before) override;
        void OnHoverEnter(engLayoutObject* object) override;
        void OnHoverLeave(engLayoutObject* object) override;
        // Draws the icon at the element: fitted to 65 pixels when larger, tinted with the
        // element's colour.
        static void DrawIconAt(Sprite& icon, const engLayoutObject& element);

    private:
        CharInvDialog* m_dialog;
    };

private:
    void StepDwarf(int32_t step, bool wrap);
    void SetTextOf(const char* name, const std::u16string& text);
    void SetVisibleOf(const char* name, bool visible);
    engLayoutObject* StockGroup();
    // The player has seen the item: its new mark goes (a client sends the host the new state).
    static void NoticeItem(VoduvResource& item);
    // The slot cells; the selected slot's title (its item's, or what an empty slot takes) goes
    // into selectedTitle.
    void RefreshSlotCells(Worker& dwarf, std::u16string& selectedTitle);
    // What an empty pick, axe or weapon slot takes; empty for the other slots.
    static std::u16string EmptySlotHint(int32_t slot);
    void RefreshSelectedPanel(int32_t item, const std::u16string& title);
    void FlyIcon(int32_t resource, const vec2i& from, int32_t slot);
    // The equip of a double click or of a drop beside the slot; false when refused.
    bool EquipChosen(int32_t resource, const vec2i& from);
    // Starts the club's tutorial when the item is the weapon named "club".
    static void CheckClubTutorial(int32_t resource);
    // Plays the animation once and takes up the dwarf list when it ends (at once without it).
    void PlayPortraitOnce(const char* name);
    void OnPortraitAnimationEnd(int32_t track);
    void OnShowUIMessage(const char* text);
    void OnShowUIMessageWide(const std::u16string& text);
    void OnGoTraining();
    void OnCancelTraining();

    int32_t m_current = 0;
    int32_t m_selectedItem = -1;
    std::vector<Worker*> m_dwarves;
    Ref<Tabs> m_tabs;
    engLayoutObject* m_stockGroup = nullptr;
    Ref<ActionMenu> m_actionMenu;
    int32_t m_selectedSlot = -1;
    float m_foodPipScale = 1.0f;
    float m_healthPipScale = 1.0f;
    Ref<Dialog> m_warning;
    bool m_rebuildPending = false;
    bool m_refreshPending = false;
    std::string m_portraitPose;
    std::vector<CellIconRecord> m_stockIcons;
    std::vector<CellIconRecord> m_slotIcons;
    Ref<Sprite> m_selectedIcon;
    // The icon of an equipped item while it flies into its slot; none otherwise.
    Ref<Sprite> m_flyingIcon;
    std::shared_ptr<engLayoutHint> m_hint;
    Ref<LayoutHintEquip> m_equipHint;
    Ref<SpineAnimationEntity> m_portrait;
    // The dwarf the portrait shows, and what draws its equipment skeletons on the portrait.
    const Worker* m_portraitDwarf = nullptr;
    std::unique_ptr<SpineAttachesBehaviour> m_portraitAttaches;
    SpineSkin m_portraitSkin;
    static CharInvDialog* s_current;
};

// The use choice of a stock item in the character window: drinks an elixir, reads a skill book.
class CharInvActionMenu : public ActionMenu
{
public:
    CharInvActionMenu(const vec2i& point, CharInvDialog* dialog);
    void Execute(const Item& item) override;
    // The skills learned from books in this run of the program.
    static int32_t& BooksLearned();

private:
    CharInvDialog* m_dialog;
};
