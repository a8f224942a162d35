// The diary's tasks and bestiary tabs: collecting the tasks and measuring them onto the pages,
// reading the bestiary catalogue and matching it to the profile's kinds, and showing one spread.
#include "Source/Game/hud/Messager.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/menus/DiaryDialog.h"
#include "Source/Game/quests/Beastiary.h"
#include "Source/Game/quests/EventsManager.h"
#include "Source/Game/quests/QuestInstance.h"
#include "Source/Game/quests/QuestsManager.h"
#include "Source/Game/render/MaskSprite.h"
#include "Source/Game/saves/Profile.h"
#include "Tarnex/portable/Portable.h"
#include "core/TextFormat.h"
#include "core/XmlParam.h"
#include "framework/engXml.h"
#include "framework/engXmlNode.h"
#include "framework/layout/engLayoutImageHolder.h"
#include "framework/layout/engLayoutObject.h"
#include "framework/layout/engLayoutText.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

namespace
{
// The kind of the new-quest notice, which the tasks tab takes off the log.
constexpr int32_t kNewQuestEventKind = 7;
// The error category of the on-screen lines.
constexpr int32_t kErrorCategory = 2;

// A child element of the name: the layout keeps names unique, so children are found by their var.
engLayoutObject* Child(engLayoutObject* parent, std::string_view name)
{
    // A null parent gives null, and SetArgument and SetImage ignore null, so lookups can be nested
    // without a check at each step.
    return parent ? parent->FindByVar(name) : nullptr;
}

// The cast gives null both for a null element and for one of another type, so a layout that lacks
// a text simply goes without it.
void SetArgument(engLayoutObject* element, const std::u16string& text)
{
    if (auto* label = dynamic_cast<engLayoutText*>(element))
        label->SetArgument(1, text);
}

void SetImage(engLayoutObject* element, const std::string& file)
{
    if (auto* image = dynamic_cast<engLayoutImageHolder*>(element))
        image->SetImage(file, 0);
}

// Case folding of A to Z only, as the names' hashes fold them.
bool SameNameFolded(std::string_view a, std::string_view b)
{
    // The sizes must be compared first: std::equal reads as many characters of b as a has, and a
    // shorter b would be overrun.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

// The slot's height: its own, or more when its description grew below it.
float SlotHeight(engLayoutObject* slot)
{
    // Positions are centres, so the description's lower edge lies half the slot plus its offset
    // plus half its own height below the slot's top. A slot 100 high with a description 60 high at
    // offset 30 gives 50 + 30 + 30 = 110. This holds only for a direct child, whose offset is
    // relative to the slot. The slot must not be null.
    float height = slot->GetSize().y;
    if (engLayoutObject* desc = Child(slot, "desc"); desc && desc->GetParent() == slot)
        height = std::max(height, slot->GetSize().y * 0.5f + desc->GetPosition().y + desc->GetSize().y * 0.5f);
    return height;
}
} // namespace

// ---- The catalogue ----

int32_t DiaryDialog::HostilityLevel(std::string_view text)
{
    if (text == "harmless")
        return 0;
    if (text == "nodanger")
        return 1;
    if (text == "danger")
        return 2;
    if (text == "verydanger")
        return 3;
    // A missing attribute arrives here as an empty text and so also counts as level 2.
    return 2;
}

std::vector<BestiaryEntry> DiaryDialog::ReadCatalogue(const TiXmlElement* root)
{
    std::vector<BestiaryEntry> entries;
    if (!root)
        return entries;
    for (const TiXmlElement* e = root->FirstChildElement("beast"); e; e = e->NextSiblingElement())
    {
        BestiaryEntry entry;
        const char* creature = e->Attribute("creature");
        const char* file = e->Attribute("file");
        const char* hostility = e->Attribute("hostility");
        // Attribute returns null for an absent attribute, which must not reach a string
        // constructor, so it becomes an empty text and the entry is still listed.
        entry.name = HashString(creature ? creature : "");
        entry.file = file ? file : "";
        entry.hostility = HostilityLevel(hostility ? hostility : "");
        entry.title = Beastiary::GetText(entry.name);
        // The description's text key is the creature's name with a suffix: "rat" takes its title
        // from "rat" and its description from "rat_desc".
        entry.description = Beastiary::GetText(HashString(std::string(entry.name.Text().c_str()) + "_desc"));
        entries.push_back(std::move(entry));
    }
    return entries;
}

bool DiaryDialog::LoadCatalogue(std::vector<BestiaryEntry>& out)
{
    // Emptied before the load, so a caller that gets false holds no entries of an earlier read.
    out.clear();
    engXml xml;
    // A failed load yields an invalid node, so the one check below covers both an unreadable file
    // and a root that is not valid.
    const engXmlNode root = xml.LoadFile(kCatalogueFile) ? xml.GetRoot() : engXmlNode();
    if (!root.IsValid())
        return false;
    out = ReadCatalogue(root.Element());
    return true;
}

std::vector<BestiaryEntry> DiaryDialog::MatchDiscovered(const std::vector<BestiaryEntry>& catalogue,
                                                        const std::vector<std::string>& names)
{
    std::vector<BestiaryEntry> shown;
    for (const std::string& name : names)
    {
        const uint32_t hash = HashName(name);
        // The hash comparison rules out most entries cheaply, and the name comparison settles
        // equal hashes of different names. The search stops at the first hit, so a kind listed
        // twice in the catalogue is shown once, while a name that occurs twice in names is shown
        // twice.
        for (const BestiaryEntry& entry : catalogue)
            if (entry.name.Hash() == hash && SameNameFolded(entry.name.Text().c_str(), name))
            {
                shown.push_back(entry);
                break;
            }
    }
    return shown;
}

void DiaryDialog::BuildBestiaryList()
{
    // Cleared up front, so a catalogue that fails to load leaves the tab empty and not with the
    // old kinds.
    bestiary.clear();
    std::vector<BestiaryEntry> catalogue;
    if (!LoadCatalogue(catalogue))
    {
        std::string line = "Error loading xml: %1 corrupt.";
        ReplaceArg(line, "data\\beastiary.xml");
        Messager::AddMessage(String(line.c_str()), -1, kErrorCategory);
        return;
    }
    bestiary = MatchDiscovered(catalogue, Profile::Instance()->GetBestiaryNames());
}

void DiaryDialog::ShowBestiaryPage()
{
    const auto n = static_cast<int32_t>(bestiary.size());
    // Two kinds share a spread, rounded up: 5 kinds give 4 / 2 + 1 = 3 spreads and 4 give 3 / 2 +
    // 1 = 2. With none, -1 / 2 truncates to 0 and the count is 1.
    pageCount = (n - 1) / 2 + 1;
    pageTotal = n;
    // A one-time wish to open at the end. It can only be met here, once pageCount is known, and is
    // then withdrawn so that later page turns are kept.
    if (openAtLastPage)
    {
        page = pageCount - 1;
        openAtLastPage = false;
    }
    SetTab(kBestiary);
    for (int32_t k = 1; k <= 2; ++k)
    {
        engLayoutObject* slot = FindElement("beast" + std::to_string(k));
        if (!slot)
            continue;
        // The left page takes the even index and the right page the odd one: spread 1 shows
        // entries 2 and 3. With 5 kinds, spread 2 asks for 4 and 5, and the right slot is hidden.
        const int32_t j = page * 2 + k - 1;
        if (j < 0 || j >= n)
        {
            slot->SetVisible(false);
            continue;
        }
        const BestiaryEntry& entry = bestiary[static_cast<size_t>(j)];
        slot->SetVisible(true);
        SetImage(Child(slot, "preview"), entry.file);
        SetArgument(Child(slot, "name"), Utf8ToWideString(entry.title));
        SetArgument(Child(slot, "desc"), Utf8ToWideString(entry.description));
        // The children of "hostility" are one mark per level in rising order, so the child whose
        // index equals the level stays visible.
        if (engLayoutObject* levels = Child(slot, "hostility"))
            for (int32_t level = 0; level < levels->GetChildCount(); ++level)
                levels->GetChild(level)->SetVisible(level == entry.hostility);
    }
    // SetTab has just changed the tab switches; requests still waiting in the layout are dropped
    // so that they are not taken for the player's choice.
    GetLayout()->ClearRequests();
    GetLayout()->Update(0.0f);
    GetLayout()->Update(0.0f);
    ShowPrevNext();
}

// ---- The tasks ----

std::string DiaryDialog::ShortThousands(int32_t value) { return std::string(FormatThousands(value).c_str()); }

void DiaryDialog::CollectTasks()
{
    tasks.clear();
    QuestsManager* quests = QuestsManager::InstanceIfExists();
    if (!quests)
        return;
    const std::vector<Ref<QuestInstance>>& active = quests->GetActive();
    // Walking the active list backwards puts the latest additions first. Empty references and
    // finished quests are passed over and do not count towards the limit.
    for (auto it = active.rbegin(); it != active.rend() && tasks.size() < kMaxTasks; ++it)
        if (*it && !(*it)->IsFinished())
            tasks.push_back(*it);
}

// Finds how many tasks fit by writing each description into the real slots and measuring them.
// Slots 0 and 1 stack on the left page, 2 and 3 on the right. Each spread records the slot indices
// it uses, such as {0, 2, 3}, and ShowTasksPage derives the tasks from the sizes of these lists.
// The slots are left as the last trial set them, so ShowTasksPage has to fill them again.
void DiaryDialog::LayoutTaskPages()
{
    const auto n = static_cast<int32_t>(tasks.size());
    engLayoutObject* pageSize = FindElement("page_size");
    if (!pageSize)
    {
        // With no page to measure against, four tasks a spread are assumed: 5 tasks give 4 / 4 + 1
        // = 2, and none gives 1 / 4 + 1 = 1.
        pageCount = std::abs(n - 1) / 4 + 1;
        return;
    }
    const float h = pageSize->GetSize().y;
    engLayoutObject* slots[kTaskSlots] = {};
    for (int32_t j = 0; j < kTaskSlots; ++j)
        slots[j] = FindElement("task" + std::to_string(j + 1));
    taskSpreads.clear();
    pageTotal = 0;
    int32_t t = 0;
    while (t < n)
    {
        std::vector<int32_t> spread;
        float s = 0.0f;
        const int32_t first = t;
        for (int32_t j = 0; j < kTaskSlots; ++j)
        {
            engLayoutObject* slot = slots[j];
            if (!slot)
                continue;
            if (t >= n)
                slot->SetVisible(false);
            else
            {
                // The first slot of a page takes its task whatever its height, so a very long
                // description still gets a place and the loop moves on. Each such slot opens one
                // page, which pageTotal counts.
                if (j == 0 || j == 2)
                {
                    spread.push_back(j);
                    ++pageTotal;
                }
                slot->SetVisible(true);
                SetArgument(Child(slot, "desc"), Utf8ToWideString(tasks[static_cast<size_t>(t)]->GetDisplayDesc()));
                ++t;
            }
            // The layout must process the new text before SlotHeight reads the description's size.
            GetLayout()->Update(0.0f);
            if (slot->IsVisible())
                s += SlotHeight(slot) - kSlotOverlap;
            if (j == 1 || j == 3)
            {
                if (!slot->IsVisible())
                    s = 0.0f;
                else if (s >= h)
                {
                    // The second task does not fit, so it is handed back and the next slot, on the
                    // next page, takes it. With h = 400, slots of 220 and 230 count as 200 + 210 =
                    // 410, and the second moves on.
                    --t;
                    s = 0.0f;
                }
                else
                {
                    // Only now is the second slot listed. A listed slot stands for exactly one
                    // task, which ShowTasksPage relies on when it counts.
                    spread.push_back(j);
                    s = 0.0f;
                }
            }
        }
        taskSpreads.push_back(std::move(spread));
        // Without a slot nothing is placed: the spread would never end.
        if (t == first)
            break;
    }
    pageCount = static_cast<int32_t>(taskSpreads.size());
}

void DiaryDialog::ShowTask(engLayoutObject* slot, QuestInstance& task)
{
    slot->SetVisible(true);
    if (engLayoutObject* ico = Child(slot, "ico"))
    {
        // The layout's own picture is blanked because the sprite made below is painted over this
        // element.
        SetImage(ico, std::string());
        DiaryIcon icon;
        icon.sprite = Ref<Sprite>(MaskSprite::Create(task.GetFile(), std::string()));
        icon.position = ico->GetWorldPosition();
        icon.boxWidth = icon.boxHeight = kIconBox;
        icons.push_back(std::move(icon));
        // The element carries the index of its icon, linking it to its picture. The indices hold
        // only until icons is cleared, which ShowTasksPage does before it fills the slots.
        ico->GetValues().value = engRequestParam(static_cast<int32_t>(icons.size() - 1));
    }
    SetArgument(Child(slot, "name"), Utf8ToWideString(task.GetDisplayTitle()));
    SetArgument(Child(slot, "desc"), Utf8ToWideString(task.GetDisplayDesc()));
    // The mark is read before the task is set as seen; in the other order a new task would never
    // show it.
    if (engLayoutObject* mark = Child(slot, "new"))
        mark->SetVisible(!task.IsSeen());
    if (!task.IsFinished())
        task.SetSeen(true);
    if (engLayoutObject* count = Child(slot, "count"))
    {
        std::string text;
        // Only the first requirement is counted, and only if it needs more than one, as in "3/5".
        // Otherwise the empty text wipes what the slot showed for another task.
        const auto& requirements = task.GetRequirements();
        if (!requirements.empty() && requirements.front() && requirements.front()->GetRequired() > 1)
        {
            text = "%1/%2";
            ReplaceArgInt(text, requirements.front()->GetProgress());
            ReplaceArgInt(text, requirements.front()->GetRequired());
        }
        SetArgument(count, Utf8ToWideString(text));
    }
    engLayoutObject* awards = Child(slot, "awards");
    if (!awards)
        return;
    awards->SetVisible(true);
    const Award& award = task.GetAward();
    SetArgument(Child(awards, "exp"), Utf8ToWideString(ShortThousands(award.GetExperience())));
    for (int32_t m = 1; m <= 2; ++m)
    {
        engLayoutObject* place = Child(awards, "a" + std::to_string(m));
        if (!place)
            continue;
        // The places are numbered from 1: an award with one resource fills "a1" and hides "a2".
        if (static_cast<int32_t>(award.GetResources().size()) < m)
        {
            place->SetVisible(false);
            continue;
        }
        place->SetVisible(true);
        const Award::Entry& item = award.GetResources()[static_cast<size_t>(m - 1)];
        if (const VoduvResource* resource = VoduvResource::Get(item.first))
            if (engLayoutObject* picture = Child(place, "ico"))
            {
                SetImage(picture, std::string(resource->imagePath.c_str()));
                const vec2i size = resource->icon ? resource->icon->GetSize() : vec2i(0, 0);
                // Large pictures shrink to the box and small ones keep their size: 100 by 40 is
                // scaled by 50 / 100 = 0.5, 30 by 20 stays at 1. A resource without an icon gives
                // 0 and also stays at 1, so nothing is divided by zero.
                const float larger = static_cast<float>(std::max(size.x, size.y));
                picture->SetScale(larger > kIconBox ? kIconBox / larger : 1.0f);
            }
        SetArgument(Child(place, "c"), Utf8ToWideString(std::to_string(item.second)));
    }
}

void DiaryDialog::ShowTasksPage()
{
    if (EventsManager* events = EventsManager::InstanceIfExists())
    {
        events->RemoveKind(kNewQuestEventKind);
        events->UpdateList(0.0f);
    }
    SetTab(kTasks);
    // The first task of the spread is the number of tasks on the spreads before it. With spreads
    // {0, 1, 2} and {0, 2}, page 1 begins at task 3. Without measured spreads it is four a page.
    int32_t t = 0;
    if (taskSpreads.empty())
        t = page * 4;
    else
        for (int32_t p = 0; p < page && p < static_cast<int32_t>(taskSpreads.size()); ++p)
            t += static_cast<int32_t>(taskSpreads[static_cast<size_t>(p)].size());
    icons.clear();
    const bool inside = page >= 0 && page < static_cast<int32_t>(taskSpreads.size());
    for (int32_t k = 0; k < kTaskSlots; ++k)
    {
        engLayoutObject* slot = FindElement("task" + std::to_string(k + 1));
        if (!slot)
            continue;
        bool show = false;
        if (!taskSpreads.empty())
        {
            // A page outside the spreads yields no list, so every slot is hidden.
            const std::vector<int32_t>* spread = inside ? &taskSpreads[static_cast<size_t>(page)] : nullptr;
            show = spread && std::find(spread->begin(), spread->end(), k) != spread->end();
        }
        else
            show = t >= 0 && t < static_cast<int32_t>(tasks.size());
        // A spread that lists more slots than tasks remain shows no task past the last.
        if (show && (t < 0 || t >= static_cast<int32_t>(tasks.size())))
            show = false;
        if (!show)
        {
            slot->SetVisible(false);
            continue;
        }
        ShowTask(slot, *tasks[static_cast<size_t>(t)]);
        ++t;
    }
    GetLayout()->Update(0.0f);
    GetLayout()->Update(0.0f);
    if (engLayoutObject* pageSize = FindElement("page_size"))
    {
        // Restacks the visible slots by their real heights. Positions are centres, so a slot of
        // height 120 starting at y goes to y + 60 and the next one starts at y + 120. Slot 2
        // returns to the top because it begins the right page.
        const float top = pageSize->GetPosition().y - pageSize->GetSize().y * 0.5f;
        float y = top;
        for (int32_t k = 0; k < kTaskSlots; ++k)
        {
            if (k == 2)
                y = top;
            engLayoutObject* slot = FindElement("task" + std::to_string(k + 1));
            if (!slot || !slot->IsVisible())
                continue;
            const float hs = SlotHeight(slot);
            slot->SetPosition(vec2f(slot->GetPosition().x, y + hs * 0.5f));
            y += hs;
        }
    }
    ShowPrevNext();
    GetLayout()->Update(0.0f);
}
