// The shop window: its categories and pages, the detail panel, the page marks and the pointer.
#include "Source/Game/menus/ShopDialog.h"

#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/menus/IMenuHost.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/quests/EventsManager.h"
#include "Source/Game/saves/Profile.h"
#include "Tarnex/portable/Portable.h"
#include "core/PropertyEnum.h"
#include "core/TextFormat.h"
#include "framework/engDraw.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutButton.h"
#include "framework/layout/engLayoutImageHolder.h"
#include "framework/layout/engLayoutText.h"

#include <algorithm>
#include <cmath>

namespace
{
// The event-log entries the shop clears when it opens: the shop's and the heroes' announcements.
constexpr int32_t kFirstShopEvent = 34;
constexpr int32_t kLastShopEvent = 43;
constexpr const char* kHeroEvents[] = {"event_hero_scientist",   "event_hero_barry",       "event_hero_frog",
                                       "event_hero_priestess",   "event_hero_magni",       "event_hero_monkey_king",
                                       "event_hero_dragon_mage", "event_hero_girl_nature", "event_hero_werewolf",
                                       "event_hero_die"};
// Pointer kinds of the dialog manager.
constexpr int32_t kPress = engLayoutObject::kLeftDown;
constexpr int32_t kRelease = engLayoutObject::kLeftUp;
constexpr int32_t kDragMove = engLayoutObject::kDrag;

// Any one of these properties is enough to keep a resource out of the shop.
constexpr PropertyEnum kNotSold[] = {Prop_base_cloth, Prop_base_helmet, Prop_base_weapon, Prop_no_shop};

bool ReadsAsBool(const engRequest& request)
{
    bool value = false;
    // Only whether the value converts matters; the bool itself is discarded, so checking and
    // unchecking both pass.
    return request.id == engLayoutObject::kRequestCustom && request.value.ToBool(value);
}

void SetImage(engLayoutObject* element, const std::string& name, float scale)
{
    if (auto* image = dynamic_cast<engLayoutImageHolder*>(element))
    {
        image->SetImage(name, 0);
        image->SetScale(scale);
    }
}
} // namespace

ShopDialog::ShopDialog() : Dialog(String("ui_shop"), true, false)
{
    for (int32_t i = 0; i < kCategoryCount; ++i)
        categories[static_cast<size_t>(i)].id = i;
    // A layout larger than the screen is shrunk to fit it, so that the categories, the pages and
    // "buy" stay on the screen; the slide-in grows the window to that scale.
    const vec2i screen = engGetScreenSize();
    const vec2f size = GetLayout()->GetSize();
    if (screen.x > 0 && screen.y > 0 && size.x > 0.0f && size.y > 0.0f)
    {
        // The tighter direction decides. A 1280 x 768 layout on a 1024 x 768 screen gives min(0.8,
        // 1.0) = 0.8. A layout that already fits is never enlarged, and the test above keeps a
        // zero size from being divided by.
        const float fit = std::min(static_cast<float>(screen.x) / size.x, static_cast<float>(screen.y) / size.y);
        if (fit < 1.0f)
            SetScale(fit);
    }
}

ShopDialog::~ShopDialog()
{
    if (Profile* profile = Profile::InstanceIfExists())
        profile->Save();
}

// ---- Offer ----

bool ShopDialog::IsOffered(int32_t resource)
{
    const VoduvResource* d = VoduvResource::Get(resource);
    return d && d->enabled != 0 && d->shopCount != 0 &&
           !d->properties.HasAnyOf(std::begin(kNotSold), std::end(kNotSold));
}

int32_t ShopDialog::CategoryOf(int32_t resource)
{
    const VoduvResource* d = VoduvResource::Get(resource);
    if (!d)
        return -1;
    // Tested first, so an exclusive resource lands in category 0 whatever its application is. For
    // the others the application value itself is the category id, and -1 matches no category.
    if (d->HasProperty(Prop_exclusive))
        return 0;
    return d->application >= VoduvResource::kAppMining && d->application <= VoduvResource::kAppFood ? d->application
                                                                                                    : -1;
}

float ShopDialog::IconScale(int32_t resource)
{
    const VoduvResource* d = VoduvResource::Get(resource);
    if (!d || !d->icon)
        return 1.0f;
    const vec2i size = d->icon->GetSize();
    const auto side = static_cast<float>(std::max(size.x, size.y));
    // The longer side is brought down to kIconSide, so an icon twice that size gets 0.5. Smaller
    // icons keep their size.
    return side > kIconSide ? kIconSide / side : 1.0f;
}

std::string ShopDialog::CutBytes(const std::string& text, size_t max)
{
    if (text.size() <= max)
        return text;
    // Back to the start of the character that would be split.
    size_t end = max;
    // UTF-8 continuation bytes have the form 10xxxxxx. Cutting "abéd" (5 bytes) at 3 would split
    // the two bytes of é, so end moves back to 2 and the result is "ab...". The dots come on top
    // of max.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end) + "...";
}

std::u16string ShopDialog::CutChars(const std::u16string& text, size_t max)
{
    if (text.size() <= max)
        return text;
    // Counts UTF-16 units, not bytes, and the three dots are again added beyond max.
    return text.substr(0, max) + u"...";
}

void ShopDialog::BuildCategories()
{
    for (ShopCategory& category : categories)
    {
        category.items.clear();
        // The first index without a resource ends the walk, so resource indices must run without
        // gaps.
        for (int32_t i = 0; VoduvResource::Get(i); ++i)
            if (IsOffered(i) && CategoryOf(i) == category.id)
                category.items.push_back(i);
        category.page = 0;
        // Rounds up and gives at least one page. With six items to a page, 6 items make 5 / 6 + 1
        // = 1 page, 7 make 2, and none make -1 / 6 + 1 = 1, as integer division drops the
        // fraction.
        category.pageCount = (static_cast<int32_t>(category.items.size()) - 1) / kPageSize + 1;
    }
    // The first category with goods becomes the current one, replacing an earlier choice. When all
    // are empty the old value stays.
    for (const ShopCategory& category : categories)
        if (!category.items.empty())
        {
            currentCategory = category.id;
            break;
        }
    if (currentCategory < 0 || categories[static_cast<size_t>(currentCategory)].items.empty())
        return;
    if (engLayoutObject* buttons = FindElement("category"); buttons && currentCategory < buttons->GetChildCount())
    {
        if (auto* button = dynamic_cast<engLayoutButton*>(buttons->GetChild(currentCategory)))
            button->SetChecked(true);
        // Checking the button in code raises requests like a click would; left in the queue, they
        // would reach OnRequest as a category change.
        GetLayout()->ClearRequests();
    }
}

ShopCategory* ShopDialog::Current()
{
    return currentCategory >= 0 && currentCategory < kCategoryCount ? &categories[static_cast<size_t>(currentCategory)]
                                                                    : nullptr;
}

bool ShopDialog::InCurrent(int32_t position)
{
    // Positions count through the whole item list of the current category, not within a page.
    // Without a current category, no position is valid.
    const ShopCategory* category = Current();
    return category && position >= 0 && position < static_cast<int32_t>(category->items.size());
}

int32_t ShopDialog::GetPage() const
{
    return currentCategory >= 0 && currentCategory < kCategoryCount
               ? categories[static_cast<size_t>(currentCategory)].page
               : 0;
}

void ShopDialog::SetText(engLayoutObject* parent, std::string_view name, const std::u16string& text)
{
    // With a parent only its own elements are searched, which matters for the slots, since they
    // all use the same element names. Without one the whole window is searched.
    engLayoutObject* element = parent ? parent->FindByVar(name) : FindElement(name);
    if (auto* shown = dynamic_cast<engLayoutText*>(element))
        shown->SetArgument(1, text);
}

// ---- Pages ----

void ShopDialog::ShowPage()
{
    ShopCategory* category = Current();
    const int32_t page = category ? category->page : 0;
    const int32_t pages = category ? category->pageCount : 1;
    if (engLayoutObject* prev = FindElement("prev"))
        prev->SetVisible(page > 0);
    if (engLayoutObject* next = FindElement("next"))
        next->SetVisible(page < pages - 1);
    if (engLayoutObject* slots = FindElement("items"))
        for (int32_t v = 0; v < kPageSize && v < slots->GetChildCount(); ++v)
        {
            engLayoutObject* slot = slots->GetChild(v);
            const int32_t position = page * kPageSize + v;
            // Repeats for the same slot when an item has gone off sale since the list was built.
            // With items A, B, C and B withdrawn, position 1 erases B, finds C there on the next
            // pass and shows it, so no hole appears on the page.
            for (;;)
            {
                // With nothing on offer every slot shows empty.
                if (!category || position >= static_cast<int32_t>(category->items.size()) ||
                    !VoduvResource::Get(category->items[static_cast<size_t>(position)]))
                {
                    slot->SetVisible(false);
                    break;
                }
                const int32_t resource = category->items[static_cast<size_t>(position)];
                if (!IsOffered(resource))
                {
                    category->items.erase(category->items.begin() + position);
                    continue;
                }
                FillSlot(slot, resource, position);
                break;
            }
        }
    // Has to follow the loop, because FillSlot may have moved selectedItem.
    ShowItemInfo();
    UpdatePageMarks();
    GetLayout()->Update(0.0f);
}

void ShopDialog::FillSlot(engLayoutObject* slot, int32_t resource, int32_t position)
{
    const VoduvResource* d = VoduvResource::Get(resource);
    slot->SetVisible(true);
    // The checked button stays checked when the page turns, so the selection follows the screen
    // slot. With six slots to a page and the third one checked, going from page 0 to page 1 moves
    // selectedItem from 2 to 1 * 6 + 2 = 8.
    if (auto* button = dynamic_cast<engLayoutButton*>(slot); button && button->IsChecked())
        selectedItem = position;
    SetText(slot, "cost", Utf8ToWideString(std::to_string(d->GetShopCost())));
    if (engLayoutObject* vip = slot->FindByVar("vip"))
        vip->SetVisible(d->HasProperty(Prop_vip));
    std::string pack;
    // The pack size shows only from two up: a count of 3 reads "x3", while a single item gets an
    // empty text that also wipes what the slot showed before.
    if (d->shopCount >= 2)
    {
        pack = "x%1";
        ReplaceArgInt(pack, d->shopCount);
    }
    SetText(slot, "c", Utf8ToWideString(pack));
    SetText(slot, "title", Utf8ToWideString(std::string(d->title.c_str())));
    SetImage(slot->FindByVar("icon"), std::string(d->imagePath.c_str()), IconScale(resource));
    // Cut while still UTF-8, so the limit here is in bytes; the detail panel cuts after conversion
    // and counts characters.
    SetText(slot, "desc", Utf8ToWideString(CutBytes(std::string(d->description.c_str()), kSlotDescriptionBytes)));
}

void ShopDialog::ShowItemInfo()
{
    if (world)
        SetText(nullptr, "money",
                Utf8ToWideString(std::to_string(world->GetStockCount(world->FindResourceIndex(HashString("money"))))));
    const ShopCategory* category = Current();
    // selectedItem may be out of range after a change of category or page, so it is checked before
    // the list is read.
    const VoduvResource* d =
        InCurrent(selectedItem) ? VoduvResource::Get(category->items[static_cast<size_t>(selectedItem)]) : nullptr;
    engLayoutObject* paper = FindElement("info_paper");
    if (!d)
    {
        if (paper)
            paper->SetVisible(false);
        // Texts and icon are emptied as well, so nothing of the previous item remains in the
        // panel.
        SetText(nullptr, "sel_title", std::u16string());
        SetText(nullptr, "sel_desc", std::u16string());
        SetImage(FindElement("sel_icon"), std::string(), 1.0f);
    }
    else
    {
        if (paper)
            paper->SetVisible(true);
        SetText(nullptr, "sel_title", Utf8ToWideString(std::string(d->title.c_str())));
        SetText(nullptr, "sel_desc",
                CutChars(Utf8ToWideString(std::string(d->description.c_str())), kPanelDescriptionChars));
        SetImage(FindElement("sel_icon"), std::string(d->imagePath.c_str()), IconScale(d->index));
    }
    GetLayout()->Update(0.0f);
    GetLayout()->Update(0.0f);
}

void ShopDialog::UpdatePageMarks()
{
    engLayoutObject* marks = FindElement("pages");
    engLayoutObject* pattern = marks ? marks->FindByVar("template") : nullptr;
    if (!pattern)
        return;
    pattern->SetVisible(false);
    const ShopCategory* category = Current();
    const int32_t pages = category ? category->pageCount : 1;
    // The hidden template is itself a child of "pages" and takes index 0. Three pages need 4
    // children, the template and three marks; a single page keeps only the template and shows no
    // marks.
    const int32_t wanted = pages <= 1 ? 1 : pages + 1;
    while (marks->GetChildCount() < wanted)
    {
        engLayoutObject* copy = pattern->Clone();
        // The template was hidden above, so each copy has to be made visible.
        copy->SetVisible(true);
        marks->AddChild(copy, false, false);
    }
    while (marks->GetChildCount() > wanted)
    {
        engLayoutObject* last = marks->GetChild(marks->GetChildCount() - 1);
        marks->RemoveChild(last, false);
        // The mark was taken out of its parent without being destroyed, so it is deleted here.
        delete last;
    }
    const int32_t page = category ? category->page : 0;
    for (int32_t i = 0; i < marks->GetChildCount(); ++i)
        if (auto* mark = dynamic_cast<engLayoutButton*>(marks->GetChild(i)))
            mark->SetChecked(i == page + 1);
    // Setting the marks raises requests that OnRequest would read as clicks on a page, calling
    // ShowPage and this method over again.
    GetLayout()->ClearRequests();
}

void ShopDialog::OnCategoryChanged()
{
    // Stays -1 when no category button is checked; Current then gives null and GetPage gives 0.
    currentCategory = -1;
    engLayoutObject* buttons = FindElement("category");
    if (!buttons)
        return;
    // One child per category; further children stand for nothing.
    for (int32_t k = 0; k < buttons->GetChildCount() && k < kCategoryCount; ++k)
    {
        engLayoutObject* child = buttons->GetChild(k);
        engLayoutObject* icon = child->GetChildCount() > 0 ? child->GetChild(0) : nullptr;
        // Only a plain image is dimmed. A button that also passes as an image holder is ruled out
        // by the second cast.
        if (!dynamic_cast<engLayoutImageHolder*>(icon) || dynamic_cast<engLayoutButton*>(icon))
            icon = nullptr;
        ShopCategory& category = categories[static_cast<size_t>(k)];
        if (!category.items.empty())
        {
            if (!child->IsEnabled())
            {
                child->SetEnabled(true);
                if (icon)
                    icon->SetAlpha(1.0f);
            }
        }
        else if (child->IsEnabled())
        {
            child->SetEnabled(false);
            if (icon)
                icon->SetAlpha(0.6f);
        }
        if (auto* button = dynamic_cast<engLayoutButton*>(child); button && button->IsChecked())
        {
            currentCategory = k;
            // A category opens at its first page, whatever page was left there before.
            category.page = 0;
            ShowItemInfo();
            ShowPage();
        }
    }
}

void ShopDialog::TurnPage(int32_t delta)
{
    ShopCategory* category = Current();
    if (!category)
        return;
    const int32_t page = category->page + delta;
    // Stepping past either end is ignored; pages do not wrap around.
    if (page < 0 || page >= category->pageCount)
        return;
    category->page = page;
    ShowPage();
}

// ---- Window ----

void ShopDialog::Show()
{
    if (EventsManager* events = EventsManager::InstanceIfExists())
    {
        // Both ends are included, so kinds 34 to 43 are cleared, ten in all.
        for (int32_t kind = kFirstShopEvent; kind <= kLastShopEvent; ++kind)
            events->RemoveKind(kind);
        for (const char* hero : kHeroEvents)
            if (const int32_t kind = EventsManager::KindByName(hero); kind != 0)
                events->RemoveKind(kind);
    }
    // Fetched again at each opening and may be null, which ShowItemInfo and Update both check.
    world = IGameWorld::OfMutable(CurrentWorld);
    Dialog::Show();
    boughtItems.clear();
    // Fills the item lists and picks the category that ShowPage reads, so it must come first.
    BuildCategories();
    ShowPage();
    ShowItemInfo();
}

uint32_t ShopDialog::Update(float dt)
{
    const uint32_t result = Dialog::Update(dt);
    if (world)
    {
        const int32_t phase = world->GetDayPhase();
        // The flag allows one rebuild per passage from phase 4 to phase 5, although Update keeps
        // being called during phase 5. A shop opened in phase 5 does not rebuild, as Show has just
        // done so.
        if (phase == 4)
            rebuildAtDawn = true;
        else if (phase == 5 && rebuildAtDawn)
        {
            BuildCategories();
            rebuildAtDawn = false;
        }
    }
    return result;
}

uint32_t ShopDialog::OnRequest(const engRequest& request)
{
    const engLayoutObject* sender = request.sender;
    engLayoutObject* slots = FindElement("items");
    if (ReadsAsBool(request))
    {
        if (request.name == HashString("category"))
            OnCategoryChanged();
        else if (sender && slots && sender->GetParent() == slots)
        {
            // The child index counts within the page, so the items of the earlier pages are added:
            // the second slot on page 2, at six to a page, is 1 + 12 = 13.
            const int32_t position = slots->IndexOfChild(sender) + GetPage() * kPageSize;
            if (InCurrent(position))
            {
                selectedItem = position;
                ShowItemInfo();
                return 0;
            }
        }
    }
    std::string event;
    if (request.id == engLayoutObject::kRequestEvent && sender && request.value.ToString(event) &&
        engLayoutObject::SameText(event, "unclick") && sender->IsHovered())
    {
        const std::string& name = sender->GetVar();
        if (engLayoutObject::SameText(name, "voduv_but"))
        {
            if (InCurrent(selectedItem))
            {
                const int32_t resource = Current()->items[static_cast<size_t>(selectedItem)];
                if (IMenuHost* host = IMenuHost::Get())
                {
                    // Magic resources have a description window of their own; the rest open the
                    // recipe window.
                    if (VoduvResource::HasProperty(resource, Prop_magic))
                        host->ShowMagicDescription(resource);
                    else
                        host->ShowRecipeDialog(resource);
                }
            }
        }
        else if (engLayoutObject::SameText(name, "prev"))
            TurnPage(-1);
        else if (engLayoutObject::SameText(name, "next"))
            TurnPage(1);
        else if (engLayoutObject::SameText(name, "buy"))
        {
            if (InCurrent(selectedItem))
                Buy(selectedItem);
        }
        return 0;
    }
    engLayoutObject* marks = FindElement("pages");
    if (ReadsAsBool(request) && sender && marks && sender->GetParent() == marks)
    {
        // Reverses the offset used by UpdatePageMarks. The template would give -1 and is rejected
        // by the range test.
        const int32_t page = marks->IndexOfChild(sender) - 1;
        if (ShopCategory* category = Current(); category && page >= 0 && page < category->pageCount)
            category->page = page;
        ShowPage();
    }
    return 0;
}

bool ShopDialog::OnPointer(int32_t kind, int32_t x, int32_t y)
{
    const vec2i point(x, y);
    // A press outside the "hittest" element closes the shop. A layout without that element never
    // closes this way.
    if (kind == kPress && FindElement("hittest") && !GetLayout()->HitTestObject("hittest", point))
    {
        Close();
        return true;
    }
    pointerPoint = point;
    if (kind == kPress)
    {
        pressed = true;
        swiped = false;
        pressPoint = point;
    }
    if (kind == kDragMove)
    {
        const float dx = static_cast<float>(x - pressPoint.x);
        const float dy = static_cast<float>(y - pressPoint.y);
        // The distance is measured from the press point in a straight line, so 30 across and 40
        // down count as 50. Shorter drags go to the base dialog.
        if (!pressed || std::sqrt(dx * dx + dy * dy) <= kSwipeDistance)
            return Dialog::OnPointer(kind, x, y);
        // Ends the press, so one drag turns at most one page however far it goes on.
        pressed = false;
        swiped = true;
        // Dragging right goes back a page; dragging left, or straight up or down, goes forward.
        TurnPage(dx > 0 ? -1 : 1);
        return true;
    }
    if (kind != kPress && kind != kRelease)
        return Dialog::OnPointer(kind, x, y);
    if (!itemsHit)
        itemsHit = FindElement("items_hit");
    if (!itemsHit)
    {
        if (kind == kRelease)
            pressed = swiped = false;
        return Dialog::OnPointer(kind, x, y);
    }
    if (itemsHit->HitTest(point))
    {
        if (kind == kRelease && !swiped)
        {
            // Over the item area the layout gets its press only now, at release. A slot therefore
            // reacts to a tap, but not to a swipe that happened to start on it.
            if (GetLayout()->HandleInput(kPress, point))
                return true;
            pressed = swiped = false;
            return Dialog::OnPointer(kind, x, y);
        }
        // Swallows the initial press and the release after a swipe, so neither reaches the slots
        // or the base dialog.
        if (GetLayout()->HitTest(point))
            return true;
    }
    if (kind == kRelease)
        pressed = swiped = false;
    return Dialog::OnPointer(kind, x, y);
}
