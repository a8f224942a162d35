// The character window's equipment slots with equipping and drag and drop, and the dwarf's
// vitals, armour, attack, skills, statistics and portrait.
#include "Source/Game/hud/CharInvDialog.h"
#include "Source/Game/hud/CharInvDialogShared.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/buildings/IHouseHost.h"
#include "Source/Game/combat/Battle.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/dwarves/LimitationBehaviour.h"
#include "Source/Game/dwarves/Skills.h"
#include "Source/Game/dwarves/SpineAttachesBehaviour.h"
#include "Source/Game/dwarves/Worker.h"
#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/hud/IHudHost.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/ISpineEntityable.h"
#include "Source/Game/render/AniMove.h"
#include "Source/Game/render/MaskSprite.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/render/SpineAniWrapper.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Tarnex/portable/Portable.h"
#include "core/Container.h"
#include "core/GlobalEvents.h"
#include "framework/engLocal.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutButton.h"
#include "framework/layout/engLayoutHint.h"
#include "framework/layout/engLayoutText.h"
#include "framework/layout/engRequest.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>

namespace
{
using namespace CharInvShared;

// The quest event of an equipped item.
constexpr int32_t kQuestEquip = 5;

// The hands of a hero hold only these classes.
constexpr int32_t kHeroClasses[] = {VoduvResource::kClassPick, VoduvResource::kClassAxe};

// A dwarf without limitations passes null here and has no locked slot.
bool Locks(const LimitationBehaviour* limits, int32_t slot)
{
    return limits &&
           std::find(limits->lockedSlots.begin(), limits->lockedSlots.end(), slot) != limits->lockedSlots.end();
}

// An unknown resource, such as the -1 of an empty slot, gives kClassNone, so callers can compare
// the class without a null check.
int32_t ClassOf(int32_t resource)
{
    const VoduvResource* item = VoduvResource::Get(resource);
    return item ? item->itemClass : VoduvResource::kClassNone;
}

bool Has(int32_t resource, int32_t property) { return VoduvResource::HasProperty(resource, property); }

// The share of a beast's damage that the attack value counts as one tenth.
constexpr float kBeastAttackShare = 0.3f;

// The creature a dwarf has turned into; null in its own form.
const Battle* BeastOf(const Worker& dwarf) { return dynamic_cast<const Battle*>(dwarf.FindAttachedMob()); }

// Shifting instead of copying memory keeps the byte order the same on every machine: 300 is
// written as 2C 01 00 00 in hexadecimal.
void PutLE32(uint8_t* at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Slots count from 0 and the layout's cells from 1, so slot 5 is the element "cell_6". OnDrop
// relies on the same name to find the slot a dragged cell stands for.
std::string SlotCellName(int32_t slot) { return "cell_" + std::to_string(slot + 1); }

// The pictures of the slot cells: empty, each slot's own; filled, one frame for all.
constexpr const char* kEmptySlotPictures[] = {
    "gfx/ui/new_interface/inventory/helmet", "gfx/ui/new_interface/inventory/boots",
    "gfx/ui/new_interface/inventory/body",   "gfx/ui/new_interface/inventory/pickaxe",
    "gfx/ui/new_interface/inventory/axe",    "gfx/ui/new_interface/inventory/weapon",
    "gfx/ui/new_interface/inventory/slot",   "gfx/ui/new_interface/inventory/parachure"};
constexpr const char* kFullSlotPicture = "gfx/ui/new_interface/inventory/full_slot";
} // namespace

// ---- Equipment ----

bool CharInvDialog::MayEquip(const Worker& dwarf, int32_t resource)
{
    const VoduvResource* item = VoduvResource::Get(resource);
    // Either count is enough. A client may have no stock of its own and still see the item as
    // available, in which case the equip goes through SendEquipRequest.
    if (!item || (item->GetStockCount() < 1 && item->GetAvailableCount() < 1))
        return false;
    const int32_t cls = item->itemClass;
    // A hero kind of -1 means an ordinary dwarf, for which the class list does not apply.
    if (HeroKindOf(dwarf) != -1 &&
        std::find(std::begin(kHeroClasses), std::end(kHeroClasses), cls) == std::end(kHeroClasses))
        return false;
    // The class number doubles as the slot number, so the lock is looked up with the class itself.
    return !Locks(LimitationBehaviour::Find(&dwarf), cls);
}

int32_t CharInvDialog::ChooseSlot(const Worker& dwarf, int32_t resource)
{
    // For each class but "item" the class number already is the slot, so only "item" has a choice
    // to make, between slots 6 and 7.
    const int32_t cls = ClassOf(resource);
    if (cls != VoduvResource::kClassItem)
        return cls;
    const int32_t a6 = dwarf.GetSlotItem(6);
    const int32_t a7 = dwarf.GetSlotItem(7);
    // True when the worn item and the new one share the property. The test for a negative index
    // comes first, so an empty slot is no match.
    auto both = [resource](int32_t other, int32_t property) {
        return other >= 0 && Has(other, property) && Has(resource, property);
    };
    // Slot 6 is tested for a match before anything asks whether a slot is free. A new bag
    // therefore goes to slot 6 when a bag is there, even if slot 7 is empty.
    if (both(a6, Prop_capacity) || both(a6, Prop_armor))
        return 6;
    // With a bag in slot 6 and slot 7 empty, a shield goes to 7. With a shield in 6 and a bag in
    // 7, a new bag goes to 7 as well.
    if ((a6 >= 0 && a7 < 0) || both(a7, Prop_capacity) || both(a7, Prop_armor))
        return 7;
    // Reached when both slots are empty, when only slot 7 is filled with another kind, or when
    // both are filled without a match; in the last case slot 6 is the one replaced.
    return 6;
}

std::array<uint8_t, CharInvDialog::kEquipMessageSize> CharInvDialog::EquipRequestMessage(uint64_t dwarfId,
                                                                                         int32_t resource, int32_t slot)
{
    // The fields start at bytes 0, 1, 5, 9 and 13, and 1 + 8 + 4 + 4 gives the 17 bytes of
    // kEquipMessageSize. Widening or moving one field shifts those after it and changes what the
    // receiver reads.
    std::array<uint8_t, kEquipMessageSize> bytes{};
    bytes[0] = kEquipMessage;
    // The 64-bit id goes out as two 32-bit halves. An id of 0x0000000100000002 becomes 02 00 00 00
    // followed by 01 00 00 00.
    PutLE32(&bytes[1], static_cast<uint32_t>(dwarfId));
    PutLE32(&bytes[5], static_cast<uint32_t>(dwarfId >> 32));
    // The cast keeps the bit pattern of a negative number, so a resource of -1 is sent as four FF
    // bytes.
    PutLE32(&bytes[9], static_cast<uint32_t>(resource));
    PutLE32(&bytes[13], static_cast<uint32_t>(slot));
    return bytes;
}

void CharInvDialog::EquipCurrent(int32_t resource, int32_t slot)
{
    Worker* dwarf = GetCurrentDwarf();
    if (!dwarf)
        return;
    // A resource of -1 takes off what the slot holds; OnDrop uses it that way. The portrait is
    // dressed from the worn items, so it has to be rebuilt after each change.
    dwarf->Equip(resource, slot);
    RefreshPortrait();
}

// The path of a drop right on a matching slot. No icon flies here, so the page is refreshed at
// once instead of on landing as in EquipChosen. The tabs are filled first, then the page is
// refreshed, the same order as in OnEquipWorker.
void CharInvDialog::EquipAndRefresh(int32_t resource, int32_t slot)
{
    EquipCurrent(resource, slot);
    FillTabs();
    RefreshPage();
    IHouseHost::QuestEvent(kQuestEquip, {resource});
    CheckClubTutorial(resource);
}

void CharInvDialog::CheckClubTutorial(int32_t resource)
{
    const VoduvResource* item = VoduvResource::Get(resource);
    // Item names are stored as hashes, so the name is compared with the hash of "club". The class
    // is checked as well, so a tool or piece of clothing with that name starts nothing.
    if (item && item->itemClass == VoduvResource::kClassWeapon && item->name == HashString("club"))
        if (IHudHost* host = IHudHost::Get())
            host->ShowTutorial(kClubTutorial);
}

void CharInvDialog::SendEquipRequest(int32_t resource, int32_t slot)
{
    // Changes neither the dwarf nor the window. Without a dwarf, on a machine that is not a remote
    // client, or without a client connection it returns without sending.
    Worker* dwarf = GetCurrentDwarf();
    if (!dwarf || !NetworkHelper::IsRemoteClient() || !NetworkHelper::HlkClientExists())
        return;
    const auto bytes = EquipRequestMessage(dwarf->GetNetworkId(), resource, slot);
    NetworkHelper::SendMessage(bytes.data(), bytes.size(), false);
}

void CharInvDialog::OnEquipWorker(uint64_t dwarfId, int resource, int slot)
{
    // The value -1 is let through although it is no resource, because it stands for emptying the
    // slot.
    if (slot < 0 || slot >= kSlotCount || (resource != -1 && !VoduvResource::Get(resource)))
        return;
    EnemyManager* registry = EnemyManager::InstanceIfExists();
    // A dynamic_cast of null yields null, so a missing registry, an unknown id and a creature that
    // is not a Worker all end at the same check below.
    auto* dwarf = dynamic_cast<Worker*>(registry ? registry->FindById(dwarfId) : nullptr);
    if (!dwarf)
        return;
    dwarf->Equip(resource, slot);
    // The refresh concerns the dwarf on show, whichever dwarf the message named, since the stock
    // is shared by them all.
    RefreshPortrait();
    FillTabs();
    RefreshPage();
    IHouseHost::QuestEvent(kQuestEquip, {resource});
}

std::u16string CharInvDialog::EmptySlotHint(int32_t slot)
{
    // Indexed by slot number: 3 and 4 are the tool slots and 5 the weapon slot. A null entry means
    // the slot has no hint.
    static constexpr const char* kEmptyHints[kSlotCount] = {nullptr,     nullptr,      nullptr, "HintTool1",
                                                            "HintTool2", "HintWeapon", nullptr, nullptr};
    // The range check matters because RefreshSlotCells passes the index of each child of "cells",
    // and the layout may hold more than eight.
    const char* key = slot >= 0 && slot < kSlotCount ? kEmptyHints[slot] : nullptr;
    return key ? Localize(key) : std::u16string();
}

engLayoutObject* CharInvDialog::GetSlotCell(int32_t slot) const { return FindElement(SlotCellName(slot)); }

engLayoutObject* CharInvDialog::FindSlotCellAt(const vec2i& point) const
{
    // Without the "cells" group no slot can be hit. Otherwise the cells are tried in slot order
    // and the first one under the point wins.
    if (!FindElement("cells"))
        return nullptr;
    for (int32_t slot = 0; slot < kSlotCount; ++slot)
        if (engLayoutObject* cell = GetSlotCell(slot); cell && cell->HitTest(point))
            return cell;
    return nullptr;
}

void CharInvDialog::RefreshSlotCells(Worker& dwarf, std::u16string& selectedTitle)
{
    engLayoutObject* cells = FindElement("cells");
    if (!cells)
        return;
    // While a soul awaits release the whole slot group and the "eye" element are hidden. The loop
    // below still runs, so icons, hints and tooltips match the dwarf when the group is shown
    // again.
    const bool awaiting = DeathMarked(dwarf) && dwarf.GetSoulState() == kLifeAwaitingRelease;
    cells->SetVisible(!awaiting);
    SetVisibleOf("eye", !awaiting);
    const LimitationBehaviour* limits = LimitationBehaviour::Find(&dwarf);
    // Rebuilt from nothing on each call, with one record for each child of "cells", so that a
    // record's index equals the child's index.
    m_slotIcons.clear();
    for (int i = 0; i < cells->GetChildCount(); ++i)
    {
        auto* cell = dynamic_cast<engLayoutButton*>(cells->GetChild(i));
        // A child past the eight slots is treated as holding nothing: it gets resource -1, no hint
        // and an empty picture name.
        const VoduvResource* item = VoduvResource::Get(i < kSlotCount ? dwarf.GetSlotItem(i) : -1);
        const engLayoutObject* ico = cell ? cell->FindByVar("ico") : nullptr;
        // The record is added before the check for a missing button, with a null icon for an empty
        // slot. Skipping one here would shift the later records onto the wrong cells. The position
        // falls back to (0, 0) when the cell has no "ico" element.
        m_slotIcons.push_back(CellIconRecord{item ? Ref<Sprite>(item->icon.Get()) : Ref<Sprite>(),
                                             ico ? ScreenPositionOf(*ico) : vec2f(0, 0)});
        if (!cell)
            continue;
        // An empty tool or weapon slot tells what it takes.
        const std::u16string emptyHint = item ? std::u16string() : EmptySlotHint(i);
        // The text is set for filled slots too, where it is empty, so the hint of a slot that was
        // empty before does not linger.
        if (m_hint)
            m_hint->SetText(cell, emptyHint);
        // The selected slot names its item, or what it takes, on the selected-item panel.
        if (i == m_selectedSlot)
        {
            // Written for the selected slot alone. When no slot is selected, m_selectedSlot is -1
            // and both the caller's title and m_selectedIcon keep their values.
            selectedTitle = item ? Utf8ToWideString(item->title.c_str()) : emptyHint;
            m_selectedIcon = item ? Ref<Sprite>(item->icon.Get()) : Ref<Sprite>();
        }
        // Binding -1 clears the tooltip of a slot whose item has been taken off.
        m_equipHint->SetObjectResource(cell, item ? dwarf.GetSlotItem(i) : -1);
        cell->SetImage(item ? kFullSlotPicture : i < kSlotCount ? kEmptySlotPictures[i] : "", 0);
        // A hero shows just slots 3 and 4, the pick and the axe, matching the classes MayEquip
        // lets it hold. For heroes and ordinary dwarves alike, a locked slot is hidden.
        cell->SetVisible((HeroKindOf(dwarf) == -1 || i == 3 || i == 4) && !Locks(limits, i));
        cell->SetChecked(i == m_selectedSlot);
    }
}

bool CharInvDialog::HitTest(const vec2i& point)
{
    engLayoutObject* group = StockGroup();
    engLayoutObject* cells = FindElement("cells");
    // The gaps between cells count as hits too, because the groups are tested and not the cells.
    // OnDrop needs this for a drop beside a slot.
    return (group && group->HitTest(point)) || (cells && cells->HitTest(point));
}

DragData CharInvDialog::GetDragData(const vec2i& point)
{
    DragData data;
    engLayoutObject* group = StockGroup();
    if (group && group->HitTest(point) && group->GetChildCount() > 0)
    {
        for (int c = 0; c < group->GetChildCount(); ++c)
        {
            engLayoutObject* cell = group->GetChild(c);
            if (!cell || !cell->HitTest(point))
                continue;
            const int32_t r = m_tabs->ItemAt(c, -1);
            const VoduvResource* item = VoduvResource::Get(r);
            // On the host or in a single game the item must be in stock. A remote client may also
            // drag an item that is merely available, since the host carries out that equip.
            const bool held = item && (item->GetStockCount() > 0 ||
                                       (NetworkHelper::IsRemoteClient() && item->GetAvailableCount() > 0));
            if (held && !item->HasProperty(Prop_disable_drag))
            {
                // The pointer still rests on the cell when the drag begins, so the tooltip is
                // closed here.
                m_equipHint->Hide();
                data.valid = true;
                // The kind tells OnDrop the direction: "char_inv" is an item leaving the stock,
                // "equip" one leaving a slot.
                data.kind = "char_inv";
                data.element = cell;
                data.icon = item->icon ? Ref<Sprite>(Sprite::Create(item->icon.Get())) : Ref<Sprite>();
            }
            // The source and the point are filled in even when the cell holds nothing that can be
            // dragged; valid is what tells the two cases apart.
            data.source = this;
            data.x = point.x;
            data.y = point.y;
            return data;
        }
    }
    engLayoutObject* cells = FindElement("cells");
    if (cells && cells->HitTest(point))
        for (int32_t slot = 0; slot < kSlotCount; ++slot)
        {
            engLayoutObject* cell = GetSlotCell(slot);
            if (!cell || !cell->HitTest(point))
                continue;
            Worker* dwarf = GetCurrentDwarf();
            const int32_t r = dwarf ? dwarf->GetSlotItem(slot) : -1;
            // Base clothing and base weapons stay on the dwarf and cannot be dragged off. The
            // resource is looked up first, so an empty slot fails before its properties are asked
            // for.
            if (VoduvResource::Get(r) && !Has(r, Prop_base_cloth) && !Has(r, Prop_base_weapon))
            {
                data.valid = true;
                data.kind = "equip";
                data.element = cell;
            }
            data.source = this;
            data.x = point.x;
            data.y = point.y;
            return data;
        }
    // Reached when the point hits no cell; the source is then left unset.
    return data;
}

void CharInvDialog::FlyIcon(int32_t resource, const vec2i& from, int32_t slot)
{
    const VoduvResource* item = VoduvResource::Get(resource);
    const engLayoutObject* cell = GetSlotCell(slot);
    if (!item || !item->icon || !cell)
        return;
    // The flight uses a sprite created for it. Scaling or moving the item's own icon would disturb
    // the cells, which hold that same sprite in their records.
    m_flyingIcon = Ref<Sprite>(Sprite::Create(item->icon.Get()));
    if (!m_flyingIcon)
        return;
    m_flyingIcon->StopAll();
    m_flyingIcon->ScaleToFit(kFlyingIconSide, false);
    const vec2f start(static_cast<float>(from.x), static_cast<float>(from.y));
    m_flyingIcon->SetPosition(start);
    const vec2f at = ScreenPositionOf(*cell);
    // The target is rounded to whole pixels, halves upward: 101.5 becomes 102 and 101.4 becomes
    // 101. The icon thus comes to rest on the pixel grid.
    const vec2f end(std::floor(at.x + 0.5f), std::floor(at.y + 0.5f));
    m_flyingIcon->AddAnimation(new AniMove(start, end, kFlyTime));
}

bool CharInvDialog::EquipChosen(int32_t resource, const vec2i& from)
{
    Worker* dwarf = GetCurrentDwarf();
    if (!dwarf || !MayEquip(*dwarf, resource))
        return false;
    // The slot is chosen before anything is equipped, as ChooseSlot looks at what slots 6 and 7
    // hold at that moment.
    const int32_t slot = ChooseSlot(*dwarf, resource);
    if (GetSlotCell(slot))
    {
        // Not null here, because MayEquip has already refused an unknown resource.
        const VoduvResource* item = VoduvResource::Get(resource);
        // With stock 0 and 2 available, a remote client asks the host. With stock 1 it equips
        // directly, as does any machine that is not a remote client.
        if (NetworkHelper::IsRemoteClient() && item->GetStockCount() < 1 && item->GetAvailableCount() > 0)
            SendEquipRequest(resource, slot);
        else
        {
            EquipCurrent(resource, slot);
            FillTabs();
        }
        // The icon flies into the slot; the page is rebuilt when it lands.
        FlyIcon(resource, from, slot);
        CheckClubTutorial(resource);
    }
    IHouseHost::QuestEvent(kQuestEquip, {resource});
    return true;
}

bool CharInvDialog::OnDrop(const DragData& data, const vec2i& point)
{
    Worker* dwarf = GetCurrentDwarf();
    if (!data.valid || !dwarf || !data.element)
        return false;
    engLayoutObject* cells = FindElement("cells");
    engLayoutObject* group = StockGroup();
    // The first direction, from the stock to the slots. The item is read from the dragged cell's
    // position in the page at the time of the drop, since DragData carries the cell and not the
    // resource.
    if (data.kind == "char_inv" && cells && cells->HitTest(point))
    {
        const int32_t r = m_tabs->ItemAt(PositionIn(data.element), -1);
        if (!MayEquip(*dwarf, r))
            return false;
        const int32_t cls = ClassOf(r);
        // Negative when the drop landed in the group but on no cell; that case falls through to
        // EquipChosen below.
        const int32_t target = PositionIn(FindSlotCellAt(point));
        // A direct hit needs the slot whose number is the item's class. An "item" is also accepted
        // on slot 7, so the player can pick either of its two slots and override ChooseSlot.
        if (target >= 0 && (target == cls || (cls == VoduvResource::kClassItem && target == 7)))
        {
            const VoduvResource* item = VoduvResource::Get(r);
            if (NetworkHelper::IsRemoteClient() && item->GetStockCount() < 1 && item->GetAvailableCount() > 0)
                SendEquipRequest(r, target);
            else
                EquipAndRefresh(r, target);
            return true;
        }
        // A drop beside the matching slot lets EquipChosen pick the slot, for a living dwarf only.
        // Its result is not passed on: the drop counts as handled even when nothing was equipped.
        if (dwarf->GetSoulState() == kLifeAlive)
            EquipChosen(r, point);
        return true;
    }
    // The other direction, from a slot back to the stock. The slot is found by comparing the
    // dragged cell's name with each slot's name.
    if (data.kind == "equip" && group && group->HitTest(point))
    {
        for (int32_t slot = 0; slot < kSlotCount; ++slot)
        {
            if (data.element->GetName() != SlotCellName(slot))
                continue;
            // What a locked slot holds stays on, and the drop is refused.
            if (Locks(LimitationBehaviour::Find(dwarf), slot))
                return false;
            // Equipping -1 empties the slot. The item may now belong in the stock lists again, so
            // the tabs, the categories and the page are refreshed in that order.
            EquipCurrent(-1, slot);
            FillTabs();
            RefreshCategories(false);
            RefreshPage();
            return true;
        }
    }
    return false;
}

// ---- The dwarf's values ----

int32_t CharInvDialog::ArmorOf(const Worker& dwarf)
{
    // A beast wears nothing.
    if (BeastOf(dwarf))
        return 0;
    int32_t armor = 0;
    for (int32_t slot = 0; slot < kSlotCount; ++slot)
    {
        const VoduvResource* item = VoduvResource::Get(dwarf.GetSlotItem(slot));
        // Each item is rounded before it is added. Two items of 0.12 give 2.4 each, rounded to 2,
        // so the sum is 4; rounding the total of 4.8 would give 5.
        if (item && item->HasProperty(Prop_armor))
            armor += static_cast<int32_t>(std::floor(item->properties.GetFloat(Prop_armor, 1.0f, 0.0f) * 20.0f + 0.5f));
    }
    return armor;
}

// For a beast the worn items do not count: a damage of 1 gives 10 / 0.3 = 33.3, cut to 33.
// Otherwise the weapon slot decides, and the tools matter only when it is empty.
int32_t CharInvDialog::AttackOf(const Worker& dwarf)
{
    // A beast strikes with its own damage.
    if (const Battle* beast = BeastOf(dwarf))
        return static_cast<int32_t>(beast->GetAttackDamage() * 10.0f / kBeastAttackShare);
    // The result is cut, not rounded. An attack of 1.5 with a skill efficiency of 0.25 gives
    // (0.375 + 1.5) * 10 = 18.75, shown as 18.
    auto strength = [&dwarf](const VoduvResource& item) {
        const float a = item.properties.GetFloat(Prop_attack, 1.0f, 0.0f);
        // The swordsman skill is the default. A missile weapon uses the archer skill, or the mage
        // skill if it is also a magic staff; a staff without the missile property stays with the
        // swordsman skill.
        int32_t skill = Prop_swordsman;
        if (item.HasProperty(Prop_missile))
            skill = item.HasProperty(Prop_magic_staff) ? Prop_mage : Prop_archer;
        const float e = dwarf.GetSkillEfficiency(skill);
        return static_cast<int32_t>((e * a + a) * 10.0f);
    };
    // A weapon wins even when a tool in slot 3 or 4 would give a higher value.
    if (const VoduvResource* weapon = VoduvResource::Get(dwarf.GetSlotItem(Worker::kWeaponSlot)))
        return strength(*weapon);
    int32_t best = 0;
    for (int32_t slot : {3, 4})
        if (const VoduvResource* tool = VoduvResource::Get(dwarf.GetSlotItem(slot));
            tool && tool->HasProperty(Prop_attack))
            best = std::max(best, strength(*tool));
    return best;
}

std::array<float, 3> CharInvDialog::PipScales(float value, float maximum, float fullScale)
{
    std::array<float, 3> scales{};
    const float third = maximum / 3.0f;
    // Written as a negation so that a NaN maximum is caught along with zero and negative ones. All
    // three pips are then hidden and the division below is not reached.
    if (!(third > 0.0f))
        return scales;
    // A value of 50 out of 90 gives f = 50 / 30 = 1.67, so n is 1 and r is 0.67. The first pip
    // gets the full scale, the second 0.67 of it, and the third stays 0.
    const float f = value / third;
    const int32_t n = static_cast<int32_t>(std::floor(f));
    const float r = f - static_cast<float>(n);
    for (int32_t t = 0; t < 3; ++t)
    {
        // A value above the maximum makes n at least 3, so all pips are full and the rest is
        // dropped. A negative value makes n negative and leaves them all hidden.
        if (n > t)
            scales[static_cast<size_t>(t)] = fullScale;
        // With 62 out of 90, f is 2.07 and the rest of 0.07 is too small, so the third pip stays
        // hidden instead of showing as a speck.
        if (n == t && r > 0.1f)
            scales[static_cast<size_t>(t)] = fullScale * r;
    }
    return scales;
}

void CharInvDialog::RefreshArmorAttack()
{
    Worker* dwarf = GetCurrentDwarf();
    if (!dwarf)
        return;
    SetTextOf("armor", Utf8ToWideString(std::to_string(ArmorOf(*dwarf))));
    SetTextOf("attack", Utf8ToWideString(std::to_string(AttackOf(*dwarf))));
}

void CharInvDialog::RefreshVitals()
{
    Worker* dwarf = GetCurrentDwarf();
    // The "PC" element decides whether the layout has vitals at all; without it nothing is
    // touched.
    if (!dwarf || !FindElement("PC"))
        return;
    // Sets the pips named by the prefix and a number from 1 to 3, such as "h1". A null array hides
    // the whole row.
    auto pips = [this](char prefix, const std::array<float, 3>* scales) {
        for (int k = 1; k <= 3; ++k)
        {
            const std::string name = std::string(1, prefix) + std::to_string(k);
            engLayoutObject* pip = FindElement(name);
            if (!pip)
                continue;
            const float scale = scales ? (*scales)[static_cast<size_t>(k - 1)] : 0.0f;
            pip->SetVisible(scale > 0.0f);
            // A hidden pip keeps its last scale, so an element is not shrunk to zero.
            if (scale > 0.0f)
                pip->SetScale(vec2f(scale, scale));
        }
    };
    // For a dwarf that is not alive the 'h', 'f' and 'e' rows are all hidden. The living case
    // below sets just 'h' and 'f'.
    if (dwarf->GetSoulState() != kLifeAlive)
    {
        for (char prefix : {'h', 'f', 'e'})
            pips(prefix, nullptr);
        return;
    }
    // A beast's health is its own.
    const Battle* beast = BeastOf(*dwarf);
    const auto health = beast ? PipScales(beast->AI::GetHealth(), beast->AI::GetMaxHealth(), m_healthPipScale)
                              : PipScales(dwarf->GetHealth(), dwarf->GetMaxHealth(), m_healthPipScale);
    // Food is measured as the reserve against the dwarf's satiety, and stays the dwarf's own even
    // in its beast's form.
    const auto food = PipScales(dwarf->GetSatietyReserve(), static_cast<float>(dwarf->GetSatiety()), m_foodPipScale);
    pips('h', &health);
    pips('f', &food);
    // A step of zero time applies the new visibility and scales to the layout without moving its
    // animations on.
    GetLayout()->Update(0.0f);
}

void CharInvDialog::RefreshSkills()
{
    Worker* dwarf = GetCurrentDwarf();
    engLayoutObject* rows = FindElement("skills");
    if (!dwarf || !rows)
        return;
    const auto& entries = dwarf->GetSkills().GetEntries();
    const LimitationBehaviour* limits = LimitationBehaviour::Find(dwarf);
    // A dwarf in its beast's form shows only how far the disease has gone.
    if (const ILycanthropy* disease = LycanthropyOf(*dwarf); disease && dwarf->FindAttachedMob())
    {
        // The infection is a share of one: 0.25 is shown as 25 and fills a quarter of the bar.
        const float level = disease->GetInfection();
        for (int l = 0; l < rows->GetChildCount(); ++l)
            if (engLayoutObject* row = rows->GetChild(l))
                row->SetVisible(l == 0);
        if (engLayoutObject* row = rows->GetChild(0))
        {
            // The colour, value and bar are set back explicitly, because an earlier refresh may
            // have left this row grey with both hidden, as an empty skill row.
            row->SetColor(255, 255, 255, 255);
            if (auto* text = dynamic_cast<engLayoutText*>(row->FindByVar("name")))
                text->SetText(Localize("Lycanthropy"));
            if (auto* value = dynamic_cast<engLayoutText*>(row->FindByVar("val")))
            {
                value->SetVisible(true);
                value->SetText(Utf8ToWideString(std::to_string(static_cast<int32_t>(level * 100.0f))));
            }
            if (engLayoutObject* bar = row->FindByVar("bar"))
            {
                bar->SetVisible(true);
                // The bar has two parts, set by two requests. Both get the same level, so no
                // second part from a skill shown earlier remains.
                bar->DeliverRequest(nullptr, engLayoutObject::kRequestCustom, engRequestParam(level));
                bar->DeliverRequest(nullptr, engLayoutObject::kRequestCustom + 1, engRequestParam(level));
            }
        }
        GetLayout()->Update(0.0f);
        return;
    }
    const float cap = Skills::GetCap();
    // The layout fixes the number of rows. Skills beyond the last row are not shown, and rows
    // beyond the last skill become empty ones.
    for (int l = 0; l < rows->GetChildCount(); ++l)
    {
        engLayoutObject* row = rows->GetChild(l);
        if (!row)
            continue;
        auto* text = dynamic_cast<engLayoutText*>(row->FindByVar("name"));
        engLayoutObject* val = row->FindByVar("val");
        engLayoutObject* bar = row->FindByVar("bar");
        if (l < static_cast<int>(entries.size()))
        {
            const SkillEntry& entry = entries[static_cast<size_t>(l)];
            row->SetVisible(true);
            row->SetColor(255, 255, 255, 255);
            if (text && entry.definition)
                text->SetText(entry.definition->title);
            // The full value is looked up by the definition's id; an entry without a definition
            // falls back to its stored value.
            const float e = entry.definition ? dwarf->GetSkillValue(entry.definition->id) : entry.value.Get();
            if (auto* value = dynamic_cast<engLayoutText*>(val))
                value->SetText(Utf8ToWideString(std::to_string(static_cast<int32_t>(e))));
            if (val)
                val->SetVisible(true);
            if (bar)
            {
                // The learnt part of the skill, and with it what the dwarf's items and place add.
                bar->SetVisible(true);
                // The learnt part is cut to a whole number and the full value is not. With a cap
                // of 50, a learnt 12.7 and a full value of 15.5 send 12 / 50 = 0.24 and 15.5 / 50
                // = 0.31, while the text reads 15.
                bar->DeliverRequest(nullptr, engLayoutObject::kRequestCustom,
                                    engRequestParam(std::trunc(entry.value.Get()) / cap));
                bar->DeliverRequest(nullptr, engLayoutObject::kRequestCustom + 1, engRequestParam(e / cap));
            }
            continue;
        }
        // Rows without a skill are shown in grey as "Empty", except for a hero or a dwarf whose
        // skills are locked, where they vanish.
        const bool hidden = HeroKindOf(*dwarf) != -1 || (limits && limits->skillsLocked);
        row->SetVisible(!hidden);
        row->SetColor(170, 170, 170, 170);
        if (text)
            text->SetText(Localize("Empty"));
        if (val)
            val->SetVisible(false);
        if (bar)
            bar->SetVisible(false);
    }
    GetLayout()->Update(0.0f);
}

void CharInvDialog::RefreshStatistics()
{
    Worker* dwarf = GetCurrentDwarf();
    if (!dwarf)
        return;
    // Each name is both the layout element and, by its place in the list, the index into the
    // dwarf's statistics. The order must match that of GetStatistics, and the spelling must match
    // the layout.
    static constexpr const char* kCounters[] = {"DSE_MONSTER_KILL_COUNT", "DSE_BLOCKS_DIG_COUNT",
                                                "DSE_ITEMS_CTAFT_COUNT",  "DSE_BLOCK_STEPS_COUNT",
                                                "DSE_BEER_DRINK_COUNT",   "DSE_RESURECTION_COUNT"};
    const auto& counters = dwarf->GetStatistics();
    for (size_t i = 0; i < std::size(kCounters); ++i)
        SetTextOf(kCounters[i], Utf8ToWideString(std::to_string(counters[i])));
}

namespace
{
// The skeletal adapter behind a creature's animation; null when the animation is not skeletal.
const SpineAniWrapper* SkeletalOf(const IAnimation* animation)
{
    if (!animation || animation->GetKind() != IAnimation::kSkeletalAnimation)
        return nullptr;
    const auto* wrapper = dynamic_cast<const SpineAniWrapper*>(animation);
    // Instance and resource are both checked here, so callers may use GetInstance()->GetResource()
    // without further tests.
    return wrapper && wrapper->GetInstance() && wrapper->GetInstance()->GetResource() ? wrapper : nullptr;
}

// A new instance of the skeleton, loaded; null when it cannot load.
Ref<SpineAnimationEntity> NewSkeleton(SpineAnimation* resource)
{
    if (!resource)
        return Ref<SpineAnimationEntity>();
    // The portrait gets its own instance, so its pose, skin and scale do not affect the skeleton
    // the creature is drawn with in the game.
    Ref<SpineAnimationEntity> skeleton(new SpineAnimationEntity(resource));
    return skeleton->EnsureLoaded() ? skeleton : Ref<SpineAnimationEntity>();
}

// A new instance's first draw draws nothing; spent at once, the portrait shows from its first
// frame on the window.
void MarkReadyToDraw(SpineAnimationEntity& skeleton)
{
    // The count is checked so that a skeleton that has already been drawn is not drawn again at
    // the origin.
    if (skeleton.GetDrawCount() < 1)
        skeleton.Draw(vec2f(0.0f, 0.0f));
}

// The skeleton of a changed dwarf's creature: its default pose's, else the one it is drawn with.
SpineAnimation* CreatureSkeleton(GameObject* mob)
{
    if (const auto* creature = dynamic_cast<AI*>(mob))
        if (const SpineAniWrapper* pose = SkeletalOf(creature->GetAnimation(AI::kAnimStop)))
            return pose->GetInstance()->GetResource();
    if (auto* drawn = dynamic_cast<ISpineEntityable*>(mob))
        if (SpineAnimationEntity* skeleton = drawn->GetSpineEntity())
            return skeleton->GetResource();
    return nullptr;
}
} // namespace

// Chooses the pose, builds a fresh skeleton, dresses it and starts the pose. If no skeleton can be
// loaded it returns early and the old portrait stays. DrawPortraitAt compares m_portraitDwarf, so
// a leftover from another dwarf is not drawn.
void CharInvDialog::RefreshPortrait()
{
    Worker* dwarf = GetCurrentDwarf();
    if (!dwarf)
        return;
    SetVisibleOf("release_soul", dwarf->GetSoulState() == kLifeAwaitingRelease);
    // Each special pose is taken only if this dwarf has it, otherwise the chain below goes on to
    // the next test.
    const auto has = [dwarf](const char* pose) { return dwarf->HasAnimation(Worker::AnimationSlot(pose)); };
    const int32_t weapon = dwarf->GetSlotItem(Worker::kWeaponSlot);
    // Any armour in slot 6 or 7 counts as a shield here.
    const bool shield = Has(dwarf->GetSlotItem(6), Prop_armor) || Has(dwarf->GetSlotItem(7), Prop_armor);
    // The dwarf's default pose stands in for every inventory pose it lacks.
    const char* pose = AI::kAnimationNames[AI::kAnimStop];
    // The first match wins, so the order matters. Pistol and rifle come before the general missile
    // test, which would otherwise claim such weapons. The missile test comes before the shield, so
    // a shooter carrying a shield gets the plain "inventory" pose.
    if (DeathMarked(*dwarf) && dwarf->GetSoulState() == kLifeAwaitingRelease && has("inventory_spirit"))
        pose = "inventory_spirit";
    else if (Has(weapon, Prop_pistol) && has("inventory_pistol"))
        pose = "inventory_pistol";
    else if (Has(weapon, Prop_rifle) && has("inventory_rifle"))
        pose = "inventory_rifle";
    else if (Has(weapon, Prop_missile) && has("inventory"))
        pose = "inventory";
    else if (shield && has("inventory_shield"))
        pose = "inventory_shield";
    else if (has("inventory"))
        pose = "inventory";
    // Stored before the beast's case is handled, so it names the dwarf's own pose even while the
    // beast is on show.
    m_portraitPose = pose;

    // A dwarf in its beast's form shows the beast idling.
    if (GameObject* mob = dwarf->FindAttachedMob())
    {
        Ref<SpineAnimationEntity> beast = NewSkeleton(CreatureSkeleton(mob));
        if (!beast)
            return;
        // The dresser was built with a pointer to the old portrait, so it goes before that
        // portrait is replaced. The beast gets none, as it wears no equipment.
        m_portraitAttaches.reset();
        m_portrait = beast;
        m_portraitDwarf = dwarf;
        m_portrait->SetAnimationByName(String("idle_inventory"), true);
        // Updating by zero time puts the skeleton into the first frame of the animation before it
        // is drawn.
        m_portrait->Update(0.0f, true);
        MarkReadyToDraw(*m_portrait);
        return;
    }
    const SpineAniWrapper* animation = SkeletalOf(dwarf->GetAnimation(Worker::AnimationSlot(pose)));
    Ref<SpineAnimationEntity> portrait = animation ? NewSkeleton(animation->GetInstance()->GetResource()) : nullptr;
    if (!portrait)
        return;
    dwarf->RefreshAttachments();
    // The old portrait's listeners go with its dresser before the new portrait is dressed.
    m_portraitAttaches.reset();
    // The portrait and its dwarf are changed together; drawing and playing both refuse when the
    // two do not belong to the dwarf on show.
    m_portrait = portrait;
    m_portraitDwarf = dwarf;
    m_portraitAttaches = std::make_unique<SpineAttachesBehaviour>(dwarf, m_portrait.Get());
    m_portraitAttaches->Awake();
    // The dwarf's skins, as the inventory shows them (the hat always on).
    if (SpineSkin skin = dwarf->ApplyAppearance(m_portrait.Get(), true))
    {
        m_portrait->SetSkin(skin);
        m_portraitSkin = skin;
    }
    // The equipment is applied to this list, which holds the portrait alone.
    const std::vector<Ref<SpineAnimationEntity>> dressed{m_portrait};
    // Slots 0 to 5 are passed on even when empty, with -1 as the item. Slots 6 and 7 are passed on
    // only when they hold something.
    for (int32_t slot = 0; slot < kSlotCount; ++slot)
        if (slot < 6 || dwarf->GetSlotItem(slot) >= 0)
            dwarf->SetEquipmentAnimation(slot, dwarf->GetSlotItem(slot), dressed);
    m_portrait->SetAnimationByName(animation->GetAnimationName(), true);
    m_portrait->Update(0.0f, true);
    MarkReadyToDraw(*m_portrait);
}

bool CharInvDialog::PlayPortraitAnimation(const char* name, bool loop)
{
    Worker* dwarf = GetCurrentDwarf();
    // Between a change of dwarf and the next RefreshPortrait the portrait may still show the
    // previous one, so the animation is refused.
    if (!m_portrait || !dwarf || dwarf != m_portraitDwarf)
        return false;
    const SpineAniWrapper* animation = SkeletalOf(dwarf->GetAnimation(Worker::AnimationSlot(name)));
    // The animation must come from the skeleton the portrait uses, because its name is looked up
    // there. A beast's portrait usually fails this test. SetAnimationByName stands last, so a
    // refusal before it leaves the portrait's animation as it was.
    if (!animation || animation->GetInstance()->GetResource() != m_portrait->GetResource() ||
        !m_portrait->SetAnimationByName(animation->GetAnimationName(), loop))
        return false;
    m_portrait->Update(0.0f, true);
    return true;
}

void CharInvDialog::PlayPortraitOnce(const char* name)
{
    // The list is taken up again when the animation ends; without it, at once.
    if (PlayPortraitAnimation(name, false))
        m_portrait->SetCompletionListener(
            new Container<CharInvDialog, void(int32_t)>(this, &CharInvDialog::OnPortraitAnimationEnd));
    else
        OnRevivalAnimationEnd();
}

void CharInvDialog::OnPortraitAnimationEnd(int32_t track)
{
    (void)track;
    // The end of a portrait animation leads to the same place as a missing one, so the list is
    // taken up in both cases.
    OnRevivalAnimationEnd();
}

bool CharInvDialog::AwaitsRelease() const
{
    const Worker* dwarf = GetCurrentDwarf();
    return dwarf && DeathMarked(*dwarf) && dwarf->GetSoulState() == kLifeAwaitingRelease;
}

void CharInvDialog::DrawPortraitAt(const engLayoutObject& element)
{
    const Worker* dwarf = GetCurrentDwarf();
    if (!m_portrait || !dwarf || dwarf != m_portraitDwarf)
        return;
    // An element scale of 0.5 gives 1.5, or 1.2 for a beast. The x scale serves both directions.
    float scale = element.GetScale().x * kPortraitScale;
    if (dwarf->FindAttachedMob())
        scale *= kBeastPortraitShare;
    m_portrait->SetScale(scale);
    m_portrait->Draw(ScreenPositionOf(element));
}

void CharInvDialog::PlayRevivalAnimation() { PlayPortraitOnce("inventory_resurrection"); }

void CharInvDialog::ConfirmReleaseSoul()
{
    Worker* dwarf = GetCurrentDwarf();
    // The state is checked again at this point, so confirming a second time does nothing once the
    // soul has gone.
    if (!dwarf || dwarf->GetSoulState() != kLifeAwaitingRelease)
        return;
    // The soul goes: the dwarf dies for good through the creature's death.
    dwarf->SetSoulState(kLifeAlive, 0.0f);
    // The qualified call runs AI's own version without virtual dispatch. The dwarf stays in
    // m_dwarves until the list is collected again, which lets the exile animation still find it as
    // the current one.
    dwarf->AI::Die();
    PlayPortraitOnce("inventory_exile");
}

void CharInvDialog::OnRevivalAnimationEnd()
{
    // The flag is raised before the list is collected, since CollectDwarves closes the window when
    // no dwarf is left.
    m_rebuildPending = true;
    CollectDwarves();
}
