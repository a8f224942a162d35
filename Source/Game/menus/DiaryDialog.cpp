// The diary window: its tabs, paging, page numbers, the notes tab, the closing press and the icons
// painted over its pictures.
#include "Source/Game/menus/DiaryDialog.h"

#include "Source/Game/hud/DialogManager.h"
#include "Source/Game/hud/Messager.h"
#include "Source/Game/menus/IMenuHost.h"
#include "Source/Game/menus/TutorialDialog.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/quests/QuestInstance.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/saves/Profile.h"
#include "Tarnex/portable/Portable.h"
#include "core/XmlLoader.h"
#include "framework/engInput.h"
#include "framework/layout/engLayoutButton.h"
#include "framework/layout/engLayoutObject.h"
#include "framework/layout/engLayoutText.h"
#include "framework/layout/engRequest.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

namespace
{
constexpr int32_t kPress = engLayoutObject::kLeftDown;
constexpr int32_t kKeyA = 65;
constexpr const char* kHudLayout = "ui_game";
// The on-screen line's category of debug notices.
constexpr int32_t kDebugCategory = 16;

// The toggle that selects a tab and the group of elements that the tab shows.
struct TabNames
{
    const char* toggle;
    const char* group;
};
// The order must match the DiaryPage values, because SetTab compares the position in this table
// with the tab.
constexpr TabNames kTabs[] = {{"sw_task", "tab_tasks"}, {"sw_beastiary", "tab_beastiary"}, {"sw_notes", "tab_notes"}};

void StartTutorial(const char* name)
{
    if (IMenuHost* host = IMenuHost::Get())
        host->ShowTutorial(String(name));
}
} // namespace

DiaryDialog::DiaryDialog(DiaryPage tab) : Dialog(String(kLayoutName), true, false), mode(tab)
{
    // Only a diary opened directly on the bestiary sets this flag; choosing that tab later does
    // not.
    openAtLastPage = tab == kBestiary;
    // The listener gets this dialog so that it can look up the icons while the layout is drawn.
    GetLayout()->SetListener(new ItemDrawListener(this));
}

DiaryDialog::~DiaryDialog()
{
    taskSpreads.clear();
    tasks.clear();
    bestiary.clear();
    icons.clear();
    // The listener points back here: the layout lets it go before this dialog is gone.
    if (engLayout* layout = GetLayout())
        layout->SetListener(nullptr);
}

void DiaryDialog::Show()
{
    Dialog::Show();
    Refresh();
    StartTutorial("diary_open");
}

int32_t DiaryDialog::Hide()
{
    StartTutorial("diary_close");
    // Closing the diary marks these tutorials done even if their tabs were never opened.
    for (const char* name : {"beastiary", "beastiary_open", "notes_open"})
        TutorialDialog::MarkDone(name);
    return Dialog::Hide();
}

// ---- Elements ----

void DiaryDialog::SetChecked(std::string_view name, bool on)
{
    // The state goes to the toggle as a custom request with a boolean, the same form in which
    // OnRequest learns of a tab being chosen.
    if (engLayoutObject* element = FindElement(name))
        element->DeliverRequest(nullptr, engLayoutObject::kRequestCustom, engRequestParam(on));
}

void DiaryDialog::SetVisible(std::string_view name, bool on)
{
    if (engLayoutObject* element = FindElement(name))
        element->SetVisible(on);
}

void DiaryDialog::SetTab(DiaryPage tab)
{
    // Switches all three toggles, the chosen one on and the others off, and then does the same
    // with the groups, so that two tabs are never left showing together.
    for (int32_t k = 0; k < 3; ++k)
        SetChecked(kTabs[k].toggle, k == tab);
    for (int32_t k = 0; k < 3; ++k)
        SetVisible(kTabs[k].group, k == tab);
    SetVisible("tab_notes_single", false);
}

void DiaryDialog::ShowPrevNext()
{
    // Pages count from 0: with three spreads "prev" shows on 1 and 2, "next" on 0 and 1. Both are
    // hidden when there is just one.
    SetVisible("prev", page > 0);
    SetVisible("next", page < pageCount - 1);
}

void DiaryDialog::DropTwoNewestRequests()
{
    engLayout* layout = GetLayout();
    // Takes from the end of the queue and checks the count each time, so a queue with fewer than
    // two requests is no problem.
    for (int n = 0; n < 2; ++n)
        if (layout->GetRequestCount() > 0)
            layout->RemoveRequest(layout->GetRequestCount() - 1);
}

// ---- Tabs ----

void DiaryDialog::Refresh()
{
    bool fallBack = false;
    switch (mode)
    {
    case kTasks:
        // Tasks already collected are reused, so turning a page does not collect them again or
        // reset the page. The other tabs clear the list, which makes a return to this tab collect
        // afresh.
        if (!tasks.empty())
        {
            ShowTasksPage();
            ShowPageNumbers();
            break;
        }
        CollectTasks();
        LayoutTaskPages();
        page = 0;
        if (!tasks.empty())
        {
            ShowTasksPage();
            ShowPageNumbers();
        }
        else
        {
            // With nothing to show, the tab's toggle disappears and the notes take its place
            // below.
            SetVisible("sw_task", false);
            fallBack = true;
        }
        break;
    case kBestiary:
        tasks.clear();
        // Unlike the tasks, this list is kept once built; whoever changes the known creatures must
        // rebuild it, as OnKey does.
        if (bestiary.empty())
            BuildBestiaryList();
        if (!bestiary.empty())
        {
            ShowBestiaryPage();
            ShowPageNumbers();
        }
        else
        {
            SetVisible("sw_beastiary", false);
            fallBack = true;
        }
        break;
    case kNotes:
    default:
        tasks.clear();
        ShowNotesPage();
        ShowPageNumbers();
        break;
    }
    if (!fallBack)
        return;
    // The mode changes before the call below. The notes branch never asks for a fallback, so the
    // recursion ends after one step.
    mode = kNotes;
    if (GameSession::IsBiome())
        page = kBiomeNotesSpread;
    Refresh();
    ShowPageNumbers();
}

void DiaryDialog::ShowPageNumbers()
{
    // A page here is a spread of two printed pages: spread 2 carries the numbers 5 and 6.
    const int32_t left = page * 2 + 1;
    if (auto* text = dynamic_cast<engLayoutText*>(FindElement("pageh1")))
    {
        text->SetArgument(1, Utf8ToWideString(std::to_string(left)));
        text->SetArgument(2, Utf8ToWideString(std::to_string(pageTotal)));
    }
    if (engLayoutObject* right = FindElement("pageh2"))
    {
        // The last spread may have only its left page: with 5 pages in all, spread 2 shows 5 and
        // hides the right number.
        const bool shown = pageTotal >= page * 2 + 2;
        right->SetVisible(shown);
        if (auto* text = dynamic_cast<engLayoutText*>(right); text && shown)
        {
            text->SetArgument(1, Utf8ToWideString(std::to_string(page * 2 + 2)));
            text->SetArgument(2, Utf8ToWideString(std::to_string(pageTotal)));
        }
    }
    // Requests still waiting in the layout, including any raised by switching the toggles, are
    // dropped before the update, so they are not taken for choices of the player.
    GetLayout()->ClearRequests();
    GetLayout()->Update(0.0f);
}

void DiaryDialog::ShowNotesPage()
{
    SetTab(kNotes);
    if (engLayoutObject* notes = FindElement("tab_notes"))
    {
        // Each child of "tab_notes" is one spread, so four children make eight numbered pages.
        pageCount = notes->GetChildCount();
        for (int32_t k = 0; k < pageCount; ++k)
            notes->GetChild(k)->SetVisible(k == page);
        if (page > pageCount - 1)
            page = pageCount - 1;
        pageTotal = pageCount * 2;
    }
    ShowPrevNext();
}

// ---- Input ----

uint32_t DiaryDialog::OnRequest(const engRequest& request)
{
    const engLayoutObject* sender = request.sender;
    std::string event;
    // Clicks turn pages, while custom requests with a boolean choose a tab or a spread. Every path
    // returns 0, so no request here answers the dialog.
    if (request.id == engLayoutObject::kRequestEvent && request.value.ToString(event) && event == "click")
    {
        const int32_t before = page;
        if (request.name == HashString("next") && page < pageCount - 1)
            ++page;
        else if (request.name == HashString("prev") && page > 0)
            --page;
        // At either end the page stays the same, and then there is neither a redraw nor the page
        // sound.
        if (page != before)
        {
            Refresh();
            if (Sounds* sounds = Sounds::InstanceIfExists())
                sounds->Play(String("page_turn"), vec2f(0.0f, 0.0f), vec2f(0.0f, 0.0f));
        }
        return 0;
    }
    bool on = false;
    if (request.id != engLayoutObject::kRequestCustom || !request.value.ToBool(on))
        return 0;
    if (on && request.name == HashString("sw_task"))
    {
        // Page and mode are set before Refresh, which reads both.
        page = 0;
        mode = kTasks;
        Refresh();
    }
    else if (on && request.name == HashString("sw_beastiary"))
    {
        page = 0;
        SetChecked("sw_task", false);
        SetChecked("sw_notes", false);
        // The number dropped matches the two toggles switched off just above; switching another
        // one here would call for a different count.
        DropTwoNewestRequests();
        mode = kBestiary;
        Refresh();
        StartTutorial("beastiary_open");
        TutorialDialog::MarkDone("beastiary");
    }
    else if (on && request.name == HashString("sw_notes"))
    {
        // In a biome session the notes open on a spread of their own, as they do in the fallback
        // of Refresh.
        page = GameSession::IsBiome() ? kBiomeNotesSpread : 0;
        SetChecked("sw_task", false);
        SetChecked("sw_beastiary", false);
        DropTwoNewestRequests();
        mode = kNotes;
        Refresh();
        StartTutorial("notes_open");
    }
    else if (sender && sender->GetParent() && sender->GetParent()->GetVar() == "pages")
    {
        // The children of "pages" are offset by one against the spreads: child 3 opens spread 2.
        page = sender->GetParent()->IndexOfChild(sender) - 1;
        Refresh();
    }
    return 0;
}

bool DiaryDialog::OnPointer(int32_t kind, int32_t x, int32_t y)
{
    const vec2i point(x, y);
    // Only a press outside "hittest" closes the diary. A layout without that element, and every
    // other kind of pointer event, goes to the base class.
    if (kind == kPress && FindElement("hittest") && !GetLayout()->HitTestObject("hittest", point))
    {
        Close();
        // The HUD is the dialog on the layout "ui_game".
        DialogManager* manager = DialogManager::InstanceIfExists();
        const Dialog* hud = manager ? manager->FindByLayoutName(kHudLayout) : nullptr;
        // The same point is tested on the HUD's layout: the result is false just when the press
        // fell on its "hit_p", and true for any other press that closes the diary.
        const bool onHud = hud && hud->FindElement("hit_p") && hud->GetLayout()->HitTestObject("hit_p", point);
        return !onHud;
    }
    return Dialog::OnPointer(kind, x, y);
}

bool DiaryDialog::OnKey(int32_t key, bool pressed)
{
    // The base class sees the key first, and its answer is returned whatever the shortcut below
    // does.
    const bool answered = Dialog::OnKey(key, pressed);
    engInput* input = engInput::Instance();
    // Ctrl+A works only in the bestiary tab with CheatMode on. It adds the name of every creature
    // in the data to the profile and passes over elements without a name.
    if (pressed && key == kKeyA && mode == kBestiary && CheatMode && input && input->IsCtrlDown())
    {
        Messager::AddMessage(String("enable all beastiaries"), -1, kDebugCategory);
        if (XmlLoader* loader = XmlLoader::InstanceIfExists())
            if (const TiXmlElement* root = loader->creatures.RootElement())
                for (const TiXmlElement* e = root->FirstChildElement(); e; e = e->NextSiblingElement())
                    if (const char* name = e->Attribute("name"))
                        Profile::Instance()->AddBestiaryName(name);
        // Refresh builds this list only while it is empty, so it is rebuilt here to take in the
        // names just added.
        BuildBestiaryList();
        Refresh();
    }
    return answered;
}

// ---- Drawing ----

bool DiaryDialog::ItemDrawListener::OnDrawObject(engLayoutObject* object, bool before)
{
    if (!object)
        return false;
    const bool visible = object->IsVisible();
    // Painting waits for the call made after the object itself is drawn, which puts the icon on
    // top. Only elements whose var is "ico" get one, and the object's own visibility is returned
    // unchanged.
    if (before || !m_dialog || object->GetVar() != "ico")
        return visible;
    int32_t index = -1;
    // The element's value is the position of its icon in the dialog's list. A value that is no
    // integer becomes -1, and anything outside the list paints nothing.
    if (!object->GetValues().value.ToInt(index))
        index = -1;
    if (index < 0 || index >= static_cast<int32_t>(m_dialog->icons.size()))
        return visible;
    DiaryIcon& entry = m_dialog->icons[static_cast<size_t>(index)];
    if (!entry.sprite)
        return visible;
    Sprite& sprite = *entry.sprite;
    const vec2i size = sprite.GetSize();
    const float larger = static_cast<float>(std::max(size.x, size.y));
    // Icons are shrunk but never enlarged: in a box 64 wide a 128 by 96 sprite is scaled to fit,
    // while a 48 by 32 one keeps scale 1.
    if (entry.boxWidth < larger)
        sprite.ScaleToFit(entry.boxWidth, false);
    else
        sprite.SetZoomedScale(1.0f, false);
    // White stands in when the object has no colour of its own, leaving the sprite's colours as
    // they are.
    Color4i colour{255, 255, 255, 255};
    if (const Color4i* own = object->GetColor())
        colour = *own;
    const float alpha = object->GetAlpha();
    const auto channel = [alpha](uint8_t value) {
        // The object's alpha scales the colour channels as well as the alpha channel: 255 at alpha
        // 0.5 gives 127.5, cut to 127. The clamp keeps the result within a byte even for an alpha
        // above 1.
        const float fraction = std::clamp(static_cast<float>(value) / 255.0f * alpha, 0.0f, 1.0f);
        return static_cast<uint8_t>(fraction * 255.0f);
    };
    sprite.SetColor(Color4i{channel(colour.r), channel(colour.g), channel(colour.b), channel(colour.a)});
    sprite.SetPosition(object->GetWorldPosition());
    sprite.Draw(false);
    return visible;
}
