// The context action menu of a target in the world: up to five labelled orders shown next to a
// cell (or a screen point), each of which gives one order when clicked.
// The invitation (kind 16) asks the host to invite friends to the running hosted game or lobby.
#pragma once

#include "core/ReferenceCount.h"
#include "core/SimpleVariant.h"
#include "core/Vec2.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class engLayout;

class ActionMenu : public ReferenceCount
{
public:
    // The orders, by item kind.
    enum Kind : int32_t
    {
        kRemove = 0,
        kRemoveBack = 1,
        kRemoveFront = 2,
        kDig = 3,
        kCut = 4,
        kGatherWater = 5,
        kFishing = 6,
        kUse = 7,
        kSelectWorker = 8,
        kEnterShop = 9,
        kBuild = 10,
        kReplaceFront = 11,
        kReplaceBack = 12,
        kCatch = 13,
        kKill = 14,
        kToCut = 15,
        kInviteFriend = 16,
        kReturnToHome = 17,
        kToFree = 18,
        kReplaceBackBlocks = 19,
        kReplaceFrontBlocks = 20,
        kBuildBlocks = 21,
        kExtinguishFire = 22,
        kTrainingWorker = 23,
        kCallback = 24,
    };
    // Target modes: a screen point, or a grid cell of the world.
    static constexpr int32_t kTargetScreen = 0;
    static constexpr int32_t kTargetCell = 1;
    // Only the first items are shown and can be chosen.
    static constexpr int32_t kShownItems = 5;
    // The menu's layout.
    static constexpr const char* kLayoutName = "extra_action_menu";

    struct Item
    {
        int32_t kind = kDig;
        // What the order applies to, put into the label; the label itself for a callback item.
        std::string name;
        bool enabled = true;
        // Shown in parentheses after the label when not empty.
        std::string detail;
        // The order's argument: a network id, a resource index or a cell, as the kind reads it.
        SimpleVariant value;
        // Only for kCallback: called with the value.
        std::function<void(const SimpleVariant&)> callback;
    };

    // A menu at the cell (0, 0) of the world.
    ActionMenu() : ActionMenu(vec2i(0, 0), kTargetCell) {}
    // Loads the layout and hides its hint.
    ActionMenu(const vec2i& target, int32_t targetMode);
    ~ActionMenu() override;
    ActionMenu(const ActionMenu&) = delete;
    ActionMenu& operator=(const ActionMenu&) = delete;

    // Appends the item; its index, or -1 for a second item of kind kDig.
    int32_t AddItem(int32_t kind, const std::string& name, bool enabled, const std::string& detail,
                    const SimpleVariant& value);
    int32_t AddItem(Item item);
    bool IsValidItem(int32_t index) const { return index >= 0 && index < static_cast<int32_t>(m_items.size()); }
    const std::vector<Item>& GetItems() const { return m_items; }
    const vec2i& GetTarget() const { return m_target; }
    int32_t GetTargetMode() const { return m_targetMode; }

    // The first call fills the shown items into the layout (items added later are not shown) and
    // places the menu at its target; every call updates the layout and takes one of its events: a
    // click on the element of an enabled item carries the item out. True when an item was carried
    // out (the owner then lets the menu go), and for a menu without items, which has nothing to
    // offer.
    bool Update(float dt);
    void Draw();
    // A pointer event (the engine's pointer kind, screen position) for the menu's layout; true when
    // an element of the menu caught a press.
    bool OnPointer(int32_t kind, int32_t x, int32_t y);
    // Carries out the item's order by its kind. Kinds that remove, dig or replace at the cell first
    // cancel the build orders there and stop when one was cancelled.
    virtual void Execute(const Item& item);

    // The label of the item at the index as the layout shows it (the look-alike counts of the
    // shown items decide the remove and replace forms); empty for an index outside the items.
    std::u16string LabelOf(int32_t index) const;
    engLayout* GetLayout() const { return m_layout.get(); }

private:
    void Fill();
    void DropQueuedEvents();

    std::vector<Item> m_items;
    std::shared_ptr<engLayout> m_layout;
    vec2i m_target;
    int32_t m_targetMode;
    bool m_filled = false;
};
