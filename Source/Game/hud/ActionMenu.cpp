// The context action menu: its items, their labels in the menu's layout, the click that carries
// one out and the orders the items give.
#include "Source/Game/hud/ActionMenu.h"

#include "Source/Game/ai/AIManager.h"
#include "Source/Game/combat/EnemyManager.h"
#include "Source/Game/combat/IEnemyBase.h"
#include "Source/Game/hud/IHudHost.h"
#include "Source/Game/items/ItemEntity.h"
#include "Source/Game/world/World.h"
#include "Tarnex/portable/Portable.h"
#include "core/UpdateTrace.h"
#include "framework/engLocal.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutText.h"
#include "framework/layout/engRequest.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace
{
// The colours of enabled and disabled items.
constexpr int kEnabledGrey = 255;
// Grey is only the visible half of a disabled item; Update also ignores the click on it and leaves
// the menu open.
constexpr int kDisabledGrey = 150;

std::u16string ReplaceFirst(std::u16string text, const std::u16string& what, const std::u16string& with)
{
    // The inserted text is not searched again, so a name that itself contains "%1" stays as it is.
    // Without a match the text comes back unchanged.
    const size_t at = text.find(what);
    if (at != std::u16string::npos)
        text.replace(at, what.size(), with);
    return text;
}

// The localised key with "%1" replaced by the name, or by the localised "MConstruction" when the
// name is empty.
std::u16string LabelWithName(const char* key, const std::string& name)
{
    const std::u16string shown = name.empty() ? Localize("MConstruction") : Utf8ToWideString(name);
    return ReplaceFirst(Localize(key), u"%1", shown);
}

// The fixed label keys of the kinds without a name form.
const char* FixedKey(int32_t kind)
{
    // Kinds whose label depends on a name are handled in LabelOf before it asks here. A null
    // result leaves the label empty.
    switch (kind)
    {
    case ActionMenu::kDig: return "MDig";
    case ActionMenu::kCut: return "MCut";
    case ActionMenu::kGatherWater: return "MGatherWater";
    case ActionMenu::kFishing: return "MFishing";
    case ActionMenu::kUse: return "MUse";
    case ActionMenu::kSelectWorker: return "MSelectWorker";
    case ActionMenu::kEnterShop: return "MEnterShop";
    case ActionMenu::kCatch: return "MCatch";
    case ActionMenu::kKill: return "MKill";
    case ActionMenu::kToCut: return "MToCut";
    case ActionMenu::kInviteFriend: return "InviteFriend";
    case ActionMenu::kReturnToHome: return "ReturnToHome";
    case ActionMenu::kToFree: return "MToFree";
    case ActionMenu::kReplaceBackBlocks: return "MReplaceBackBlocks";
    case ActionMenu::kReplaceFrontBlocks: return "MReplaceFrontBlocks";
    case ActionMenu::kBuildBlocks: return "MBuildBlocks";
    case ActionMenu::kExtinguishFire: return "MExtinguishFire";
    case ActionMenu::kTrainingWorker: return "MTrainingWorker";
    default: return nullptr;
    }
}

// The event text "click" in any letter case.
bool IsClick(const std::string& text)
{
    constexpr std::string_view kClick = "click";
    if (text.size() != kClick.size())
        return false;
    // The equal length checked above keeps the index within kClick. The cast matters because
    // std::tolower is undefined for negative char values.
    for (size_t i = 0; i < text.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != kClick[i])
            return false;
    return true;
}

// Switches the player's order of the kind on the registry's creature with the id: an order of the
// same kind is taken back, another kind is replaced, an unmarked creature gets it. The creature
// marks of the job system do the marking, so a taken-back order also stops the dwarves at it.
void ToggleCreatureOrder(uint64_t id, int32_t markKind)
{
    // The creature is looked up at the click, since it may have died or gone while the menu was
    // open.
    EnemyManager* registry = EnemyManager::InstanceIfExists();
    IEnemyBase* entry = registry ? registry->FindById(id) : nullptr;
    if (!entry || !entry->IsAlive())
        return;
    if (entry->IsMarked() && entry->GetMarkKind() != markKind)
    {
        // Only the kind changes here. Toggling would take the mark away instead of replacing the
        // order: a lasso order followed by a target order must end as a target order.
        entry->SetMarkKind(markKind);
        return;
    }
    AIManager::Instance()->ToggleCreatureMark(id);
    // The mark is read again after the toggle. If it is gone, the same order was taken back and
    // the kind no longer matters; if it is set, it still needs its kind.
    if (entry->IsMarked())
        entry->SetMarkKind(markKind);
}

} // namespace

// The menu starts without items and its layout is not filled yet. Items are added afterwards, and
// the first Update that finds some fills the layout.
ActionMenu::ActionMenu(const vec2i& target, int32_t targetMode)
    : m_layout(std::make_shared<engLayout>(std::string(kLayoutName))), m_target(target), m_targetMode(targetMode)
{
    m_layout->SetVisible("hint", false);
    DropQueuedEvents();
}

void ActionMenu::DropQueuedEvents()
{
    // What the menu's objects announce while they load and take their texts is no choice of the
    // player; left queued, it would hold the first clicks back by a frame each.
    engRequest request;
    while (m_layout->PopRequest(request))
    {
    }
}

ActionMenu::~ActionMenu() = default;

// This form sets no callback, so a kCallback item that should do something has to come through the
// overload that takes an Item.
int32_t ActionMenu::AddItem(int32_t kind, const std::string& name, bool enabled, const std::string& detail,
                            const SimpleVariant& value)
{
    Item item;
    item.kind = kind;
    item.name = name;
    item.enabled = enabled;
    item.detail = detail;
    item.value = value;
    return AddItem(std::move(item));
}

// Returns the new item's index, or -1 for a second dig item; other kinds may repeat. Update fills
// the layout once, so items belong here before that, and only the first kShownItems can be seen or
// clicked.
int32_t ActionMenu::AddItem(Item item)
{
    if (item.kind == kDig)
        for (const Item& existing : m_items)
            if (existing.kind == kDig)
                return -1;
    m_items.push_back(std::move(item));
    return static_cast<int32_t>(m_items.size()) - 1;
}

std::u16string ActionMenu::LabelOf(int32_t index) const
{
    if (!IsValidItem(index))
        return {};
    // Look-alike items among the shown ones: a removal (or replacement) of the back and the front
    // block of the same name is labelled with the layer; otherwise the plain form serves.
    const std::string* remembered = nullptr;
    // The counts start at 1 because the remembered item is skipped by the continue below. A back
    // and a front removal both named "Stone" bring removeCount to 2 and get the layered labels;
    // "Stone" and "Wood" leave it at 1, and both get the plain form.
    int32_t removeCount = 1;
    int32_t replaceCount = 1;
    const int32_t shown = std::min(kShownItems, static_cast<int32_t>(m_items.size()));
    for (int32_t i = 0; i < shown; ++i)
    {
        const Item& item = m_items[static_cast<size_t>(i)];
        const bool remove = item.kind == kRemoveBack || item.kind == kRemoveFront;
        const bool replace = item.kind == kReplaceFront || item.kind == kReplaceBack;
        if (!remove && !replace)
            continue;
        if (!remembered)
        {
            // An empty name is not remembered, as such an item takes the layered label in any
            // case.
            if (!item.name.empty())
                remembered = &item.name;
            continue;
        }
        if (item.name == *remembered)
            (remove ? removeCount : replaceCount) += 1;
    }

    const Item& item = m_items[static_cast<size_t>(index)];
    std::u16string label;
    switch (item.kind)
    {
    case kRemove:
        // Without a name this kind has a key of its own, so the "%1" form is not used.
        label = item.name.empty() ? Localize("MRemoveConstruction") : LabelWithName("MRemove", item.name);
        break;
    case kRemoveBack:
    case kRemoveFront:
    {
        const char* layered = item.kind == kRemoveBack ? "MRemoveBack" : "MRemoveFront";
        label = LabelWithName(item.name.empty() || removeCount >= 2 ? layered : "MRemove", item.name);
        break;
    }
    case kBuild: label = LabelWithName("MBuild", item.name); break;
    case kReplaceFront:
    case kReplaceBack:
    {
        const char* layered = item.kind == kReplaceFront ? "MReplaceFront" : "MReplaceBack";
        label = LabelWithName(item.name.empty() || replaceCount >= 2 ? layered : "MReplace", item.name);
        break;
    }
    // The name of a callback item is the finished label and is not looked up as a key.
    case kCallback: label = Utf8ToWideString(item.name); break;
    default:
        if (const char* key = FixedKey(item.kind))
            label = Localize(key);
        break;
    }
    // The detail goes behind the label of whatever kind: a detail of "5" adds " (5)".
    if (!item.detail.empty())
        label += ReplaceFirst(u" (%1)", u"%1", Utf8ToWideString(item.detail));
    return label;
}

// Layout objects are numbered from 1 and items from 0, so object "1" and its text "t1" show item
// 0. Update runs this once; a second run would add the shift below to positions that are already
// shifted.
void ActionMenu::Fill()
{
    m_filled = true;
    for (int32_t n = 1; n <= kShownItems; ++n)
    {
        const std::string number = std::to_string(n);
        engLayoutObject* element = m_layout->FindObject(number);
        if (!IsValidItem(n - 1))
        {
            // Numbers without an item are hidden, so a short menu shows no empty entries.
            if (element)
                element->SetVisible(false);
            continue;
        }
        if (auto* text = dynamic_cast<engLayoutText*>(m_layout->FindObject("t" + number)))
            text->SetText(LabelOf(n - 1));
        if (!element)
            continue;
        const int grey = m_items[static_cast<size_t>(n - 1)].enabled ? kEnabledGrey : kDisabledGrey;
        element->SetColor(grey, grey, grey);
        // The update without elapsed time lets the layout take in the new text before the
        // element's size is read below.
        m_layout->Update(0.0f);
        element->SetVisible(true);
        const vec2f at = element->GetPosition();
        // Moves the element right by half its width less 50: a width of 140 shifts it by 20, a
        // width of 100 leaves it in place and a narrower one moves left.
        element->SetPosition(at.x + element->GetSize().x * 0.5f - 50.0f, at.y);
    }
    if (engLayoutObject* target = m_layout->FindObject("target"))
    {
        vec2f point(static_cast<float>(m_target.x), static_cast<float>(m_target.y));
        if (m_targetMode == kTargetCell && CurrentWorld)
        {
            // A cell target is pointed at through its centre: with cells of 60, cell (2, 3) gives
            // the world point (150, 210), which is then turned into a screen point. For other
            // target modes m_target is used as the position directly.
            const float size = static_cast<float>(CurrentWorld->GetCellSize());
            point = CurrentWorld->WorldToScreen(vec2f((point.x + 0.5f) * size, (point.y + 0.5f) * size));
        }
        target->SetPosition(point);
    }
    m_layout->Update(0.0f);
    DropQueuedEvents();
}

// True means that the menu is finished, either because it has no items or because one was carried
// out. At most one request is taken per call, and one that is not a click on a usable item is used
// up without effect.
bool ActionMenu::Update(float dt)
{
    UpdateTrace::Record("ActionMenu", dt);
    if (m_items.empty())
        return true;
    if (!m_filled)
        Fill();
    m_layout->Update(dt);
    engRequest request;
    if (!m_layout->PopRequest(request))
        return false;
    std::string event;
    if (request.id != engLayoutObject::kRequestEvent || !request.sender || !request.value.ToString(event) ||
        !IsClick(event))
        return false;
    const std::string_view name = request.sender->GetName();
    int32_t n = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), n);
    // The whole name must be a number: "3" is accepted, while "t3" and "3a" are not. The range
    // test then drops numbers outside the shown entries and those without an item.
    if (error != std::errc() || end != name.data() + name.size() || n < 1 || n > kShownItems || !IsValidItem(n - 1))
        return false;
    // Copied: carrying the item out may end the menu.
    const Item item = m_items[static_cast<size_t>(n - 1)];
    if (!item.enabled)
        return false;
    Execute(item);
    return true;
}

void ActionMenu::Draw() { m_layout->Draw(); }

// Pointer input only goes to the layout here. The choice itself is made in Update, when the click
// comes out of the request queue.
bool ActionMenu::OnPointer(int32_t kind, int32_t x, int32_t y) { return m_layout->HandleInput(kind, vec2i(x, y)); }

// Works on the copy that Update made, so the item stays valid even if the order ends the menu.
void ActionMenu::Execute(const Item& item)
{
    AIManager* jobs = AIManager::Instance();
    IHudHost* host = IHudHost::Get();
    const CellPos cell{m_target.x, m_target.y};
    // This first switch covers only the kinds that give work at the target cell. When a build task
    // was cancelled there, the chosen work is not ordered as well, yet the menu still closes as
    // after any choice.
    switch (item.kind)
    {
    case kRemove:
    case kRemoveBack:
    case kRemoveFront:
    case kDig:
    case kCut:
    case kGatherWater:
    case kFishing:
    case kReplaceFront:
    case kReplaceBack:
        // A construction ordered at the cell is taken back instead.
        if (jobs->CancelTasksAt(cell, CharTask::kBuild))
            return;
        break;
    default: break;
    }
    switch (item.kind)
    {
    case kRemove:
        // The menu keeps only the entity's id, so an entity that has gone in the meantime is not
        // found and no task is made.
        if (ItemEntity* entity = CurrentWorld ? CurrentWorld->FindItemEntityByGuid(item.value.AsUInt64(0)) : nullptr)
            jobs->AddDigEntityTask(cell, entity);
        break;
    // The back layer goes through the wall tasks and the front layer through the block tasks; the
    // replace kinds below divide in the same way.
    case kRemoveBack: jobs->AddDigWallTask(cell); break;
    case kRemoveFront: jobs->AddDigTask(cell); break;
    case kDig: jobs->AddDigOrderAt(cell); break;
    case kCut: jobs->AddCutTask(cell); break;
    case kGatherWater: jobs->AddGatherWaterTask(cell); break;
    case kFishing: jobs->AddFishingTask(cell); break;
    case kUse:
        if (CurrentWorld)
            CurrentWorld->UseCell(cell.x, cell.y);
        break;
    case kCatch: ToggleCreatureOrder(item.value.AsUInt64(0), IEnemyBase::kMarkLasso); break;
    case kKill: ToggleCreatureOrder(item.value.AsUInt64(0), IEnemyBase::kMarkTarget); break;
    case kToCut: ToggleCreatureOrder(item.value.AsUInt64(0), IEnemyBase::kMarkScissors); break;
    case kToFree: ToggleCreatureOrder(item.value.AsUInt64(0), IEnemyBase::kMarkRelease); break;
    case kInviteFriend:
        if (host)
            host->InviteFriends();
        break;
    case kEnterShop:
        if (host)
            host->ShowShop();
        break;
    case kBuild: jobs->OrderBuild(cell.x, cell.y, item.value.AsInt(-1)); break;
    case kReplaceFront: jobs->AddReplaceBlockTask(cell, item.value.AsInt(-1)); break;
    case kReplaceBack: jobs->AddReplaceWallTask(cell, item.value.AsInt(-1)); break;
    case kReturnToHome:
        if (host)
            host->ShowReturnHome();
        break;
    case kReplaceBackBlocks:
        // The three selection kinds ignore the menu's target and take the cells selected at the
        // moment of the click. Without a host there is no selection, and nothing is ordered.
        if (host)
            jobs->OrderReplaceWallSelection(host->SelectedCells());
        break;
    case kReplaceFrontBlocks:
        if (host)
            jobs->OrderReplaceBlockSelection(host->SelectedCells());
        break;
    case kBuildBlocks:
        if (host)
            jobs->OrderBuildSelection(host->SelectedCells());
        break;
    case kExtinguishFire:
    {
        // The cell to extinguish comes from the item's value, so it may differ from the cell the
        // menu was opened on.
        const vec2i at = item.value.AsVec2i();
        jobs->AddExtinguishTask(CellPos{at.x, at.y});
        break;
    }
    case kSelectWorker:
        if (host)
            host->SelectWorkerById(item.value.AsUInt64(0));
        break;
    case kTrainingWorker:
        if (host)
            host->SendWorkerToTraining(item.value.AsUInt64(0));
        break;
    case kCallback:
        // The callback may destroy this menu, so no member may be used after it; Update too only
        // returns once Execute is done.
        if (item.callback)
            item.callback(item.value);
        break;
    default: break;
    }
}
