// The save-slot window.
#include "Source/Game/menus/SelectSlotDialog.h"

#include "Source/Game/menus/IMenuHost.h"
#include "Source/Game/saves/GameSaveHeader.h"
#include "Source/Game/saves/GameSaves.h"
#include "Source/Game/saves/Profile.h"
#include "Source/Game/world/LevelConfig.h"
#include "Tarnex/portable/Portable.h"
#include "core/HashString.h"
#include "core/TextFormat.h"
#include "framework/engFile.h"
#include "framework/engFileSys.h"
#include "framework/engLocal.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutButton.h"
#include "framework/layout/engLayoutObject.h"
#include "framework/layout/engLayoutText.h"
#include "framework/layout/engRequest.h"

#include <string>
#include <string_view>

namespace
{
// Runs the save-slot window as a small state machine: a selected slot plus three flags for the
// mode chooser, renaming and the delete question. Clicks and value changes arrive in OnRequest,
// which alters that state and calls FillSlots, UpdatePanels or UpdateButtons to bring the layout
// into line. Headers come from GameSaves by slot index, which is also the slot's child index in
// the list, and are reloaded before FillSlots when files may have changed. Starting or continuing
// a game is handed to IMenuHost, while Profile keeps the current slot.
constexpr int32_t kKeyReturn = 13;
constexpr int32_t kKeyEscape = 27;

bool IsSlotRelease(const engRequest& request)
{
    std::string event;
    // The sender must still be hovered, so a press dragged off a button and let go elsewhere does
    // nothing.
    return request.id == engLayoutObject::kRequestEvent && request.sender && request.sender->GetLayout() &&
           request.value.ToString(event) && engLayoutObject::SameText(event, "unclick") && request.sender->IsHovered();
}

bool SlotNamed(const engRequest& request, std::string_view name)
{
    return request.sender && engLayoutObject::SameText(request.sender->GetVar(), name);
}

void ShowSlotElement(engLayout& layout, std::string_view name, bool visible)
{
    if (engLayoutObject* object = layout.FindObject(name))
        object->SetVisible(visible);
}

void EnableSlotElement(engLayout& layout, std::string_view name, bool enabled)
{
    if (engLayoutObject* object = layout.FindObject(name))
        object->SetEnabled(enabled);
}

std::u16string LowerText(std::u16string text)
{
    for (char16_t& c : text)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    return text;
}

// The name of a new slot's game when the player gave none.
std::u16string DefaultSlotName(const GameSaveHeader& header)
{
    return Localize(header.customWorld == 0 ? "Compaign" : "Custom");
}
} // namespace

SelectSlotDialog::SelectSlotDialog() : Dialog(String("choose_game"), true, false) {}

SelectSlotDialog::~SelectSlotDialog() = default;

std::u16string SelectSlotDialog::SlotTitle(int32_t slot, const GameSaveHeader& header)
{
    const std::u16string hours = Utf8ToWideString(header.PlayHoursText());
    const std::u16string minutes = Utf8ToWideString(header.PlayMinutesText());
    std::u16string title;
    // A named slot uses a fixed pattern: slot 0 named "Base" with hours "2" and minutes "05" reads
    // "1. Base [2:05]". An unnamed one takes a localized text without a name argument. The
    // replacements must run in the order of the markers: number, name if there is one, hours,
    // minutes.
    if (!header.name.empty())
    {
        title = u"%1. %2 [%3:%4]";
        ReplaceArgIntW(title, slot + 1);
        ReplaceArgW(title, header.name);
    }
    else
    {
        title = Localize(header.customWorld != 0 ? "CustomSlot" : "CompaignSlot");
        ReplaceArgIntW(title, slot + 1);
    }
    ReplaceArgW(title, hours);
    ReplaceArgW(title, minutes);
    return title;
}

std::u16string SelectSlotDialog::SlotDescription(const GameSaveHeader& header)
{
    const std::u16string planet = LowerText(Utf8ToWideString(header.PlanetText()));
    const std::u16string tech = LowerText(Utf8ToWideString(header.TechModeText()));
    // Without a planet the technology text stands alone, so the line never starts with a comma.
    return planet.empty() ? tech : planet + u", " + tech;
}

GameSaveHeader* SelectSlotDialog::SelectedHeader() const { return GameSaves::GetHeaderToChange(m_selection); }

void SelectSlotDialog::Show()
{
    // The selection is set before FillSlots, because UpdateButtons, which runs at its end, depends
    // on it.
    m_selection = Profile::Instance()->GetCurrentSlot();
    GameSaves::ReloadHeaders();
    Dialog::Show();
    FillSlots();
}

void SelectSlotDialog::OnActivated()
{
    SetShown(true);
    GameSaves::ReloadHeaders();
    FillSlots();
    Dialog::OnActivated();
}

void SelectSlotDialog::FillSlots()
{
    engLayoutObject* slots = FindElement("slots");
    const int32_t last = Profile::Instance()->GetCurrentSlot();
    // Marking the last played slot is no choice of the player's: the value changes the marks
    // raise are dropped again.
    engLayout* layout = GetLayout();
    // Requests already waiting must survive, so their number is remembered and only the later ones
    // are cut off the end. With 2 waiting and 3 raised by the marks, the loop below removes 3 and
    // leaves the first 2.
    const int queued = layout->GetRequestCount();
    for (int32_t i = 0; slots && i < slots->GetChildCount(); ++i)
    {
        auto* button = dynamic_cast<engLayoutButton*>(slots->GetChild(i));
        if (!button)
            continue;
        const GameSaveHeader* header = GameSaves::GetHeader(i);
        button->SetChecked(i == last);
        engLayoutObject* empty = button->FindByVar("empty");
        engLayoutObject* title = button->FindByVar("title");
        engLayoutObject* desc = button->FindByVar("desc");
        if (empty)
            empty->SetVisible(header == nullptr);
        if (title)
            title->SetVisible(header != nullptr);
        if (desc)
            desc->SetVisible(header && header->customWorld != 0);
        // An empty slot needs no texts, as its title and description have just been hidden.
        if (!header)
            continue;
        if (auto* text = dynamic_cast<engLayoutText*>(title))
            text->SetText(SlotTitle(i, *header));
        if (auto* text = dynamic_cast<engLayoutText*>(desc); text && header->customWorld != 0)
            text->SetText(SlotDescription(*header));
    }
    while (layout->GetRequestCount() > queued)
        layout->RemoveRequest(layout->GetRequestCount() - 1);
    UpdatePanels();
    UpdateButtons();
}

void SelectSlotDialog::UpdatePanels()
{
    engLayout& layout = *GetLayout();
    // The list is disabled while either panel is up, so the slot cannot change under an open
    // question.
    EnableSlotElement(layout, "list", !m_modeChooser && !m_deleteConfirmation);
    ShowSlotElement(layout, "mode", m_modeChooser);
    ShowSlotElement(layout, "del_req", m_deleteConfirmation);
}

void SelectSlotDialog::UpdateButtons()
{
    engLayout& layout = *GetLayout();
    ShowSlotElement(layout, "tools", m_selection >= 0);
    ShowSlotElement(layout, "main_ios", false);
    ShowSlotElement(layout, "main", !m_renaming);
    ShowSlotElement(layout, "okcancel", m_renaming);
    if (const GameSaveHeader* header = SelectedHeader())
    {
        if (m_renaming)
        {
            // Each call during a rename seeds the typed name again from the header, or from the
            // default name, and sends it to the input field. Confirming without typing therefore
            // stores the name shown there.
            m_typedName = header->name.empty() ? DefaultSlotName(*header) : header->name;
            layout.ThrowRequest(engLayoutObject::kRequestCustom, "input", engRequestParam(m_typedName));
            layout.SetFocus("input");
        }
        else
        {
            EnableSlotElement(layout, "ren", true);
            EnableSlotElement(layout, "del", true);
        }
    }
    else if (!m_renaming)
    {
        EnableSlotElement(layout, "ren", false);
        EnableSlotElement(layout, "del", false);
    }
}

uint32_t SelectSlotDialog::OnRequest(const engRequest& request)
{
    bool checked = false;
    std::u16string text;
    if (request.id == engLayoutObject::kRequestCustom && SlotNamed(request, "sc") &&
        request.value.GetKind() == engRequestParam::kBool && request.value.ToBool(checked))
    {
        const int32_t selection = request.sender->GetIndexInParent();
        // Picking another slot abandons a rename in progress; picking the same one keeps it.
        if (selection != m_selection)
            m_renaming = false;
        m_selection = selection;
        UpdateButtons();
        return 0;
    }
    if (request.id == engLayoutObject::kRequestCustom && SlotNamed(request, "input") &&
        request.value.GetKind() == engRequestParam::kText && request.value.ToWString(text))
    {
        m_typedName = text;
        return 0;
    }
    if (!IsSlotRelease(request))
        return 0;
    IMenuHost* host = IMenuHost::Get();
    if (SlotNamed(request, "compaign"))
    {
        // The panel itself is not refreshed here: OnActivated does it through FillSlots when the
        // opened window closes.
        m_modeChooser = false;
        // Only marked hidden: the game's window state stays with this window, to which the
        // opened window returns.
        SetShown(false);
        if (LevelConfig* config = LevelConfig::InstanceIfExists(); config && config->GetHeader())
        {
            // An empty slot gets a default header, so nothing from an earlier game stays in the
            // level config.
            const GameSaveHeader* header = GameSaves::GetHeader(m_selection);
            *config->GetHeader() = header ? *header : GameSaveHeader();
        }
        if (host)
            host->ShowChooseLevel(false, m_selection);
    }
    else if (SlotNamed(request, "custom"))
    {
        m_modeChooser = false;
        SetShown(false);
        if (host)
            host->ShowCustomGame(m_selection);
    }
    else if (SlotNamed(request, "close_mode"))
    {
        m_modeChooser = false;
        FillSlots();
    }
    else if (SlotNamed(request, "ren"))
    {
        if (m_selection >= 0)
            m_renaming = true;
        UpdateButtons();
    }
    else if (SlotNamed(request, "okay"))
        ConfirmRename();
    else if (SlotNamed(request, "canc"))
        CancelRename();
    else if (SlotNamed(request, "play"))
        Play();
    else if (SlotNamed(request, "del"))
    {
        // Only raises the question. The files go on "del_yes", which is ignored unless the
        // question is up and a slot is selected.
        m_deleteConfirmation = true;
        UpdatePanels();
    }
    else if (SlotNamed(request, "del_yes") && m_deleteConfirmation && m_selection >= 0)
        DeleteSelected();
    else if (SlotNamed(request, "del_no") && m_deleteConfirmation)
    {
        m_deleteConfirmation = false;
        FillSlots();
    }
    return 0;
}

void SelectSlotDialog::Play()
{
    const GameSaveHeader* header = GameSaves::GetHeader(m_selection);
    if (!header)
    {
        // An empty slot has nothing to continue, so the player is asked for campaign or custom
        // game instead, and the current slot in the profile stays unchanged.
        m_modeChooser = true;
        UpdatePanels();
        return;
    }
    // Must come before the calls below: they pass -1 instead of a slot number, so the choice
    // travels through the profile.
    Profile::Instance()->SetCurrentSlot(m_selection);
    IMenuHost* host = IMenuHost::Get();
    if (header->customWorld == 0)
    {
        SetShown(false);
        if (host)
            host->ShowChooseLevel(false, -1);
        return;
    }
    // The answer may come after the window is destroyed. The callback holds only a weak pointer
    // and checks it before touching this, which would dangle by then.
    std::weak_ptr<int> alive = m_alive;
    if (host)
        host->LoadWithMods([this, alive](bool answer) {
            if (alive.expired() || !answer)
                return;
            // The host is fetched anew, since the one that took the request may no longer be
            // current when the answer comes.
            IMenuHost* current = IMenuHost::Get();
            if (current && current->LoadSlot(true, -1))
                SetResult(HashString("load"));
        });
}

void SelectSlotDialog::DeleteSelected()
{
    // Only the files of the slot's own folder go; without a folder nothing is deleted.
    const std::string folder = GameSaves::GetSlotFolder(m_selection);
    if (!folder.empty())
    {
        engFileSys* files = engFileSys::Instance();
        // The folder is joined directly with "*" and with each name, so it has to end in a
        // separator. Names containing a slash and the two directory entries are passed over.
        for (const std::string& name : files->FindFiles(folder + "*", 0))
            if (name.find('/') == std::string::npos && name != "." && name != "..")
                files->DeleteFile(folder + name);
    }
    GameSaves::ReloadHeaders();
    // Cleared before FillSlots, which calls UpdatePanels and would otherwise leave the question
    // up. With the header gone, UpdateButtons also disables "ren" and "del".
    m_deleteConfirmation = false;
    FillSlots();
}

void SelectSlotDialog::ConfirmRename()
{
    GameSaveHeader* header = SelectedHeader();
    if (!header)
        return;
    // An empty typed name is stored as it is; SlotTitle then falls back to the localized text for
    // unnamed slots.
    header->name = m_typedName;
    m_typedName.clear();
    WriteSelectedHeader();
    // Has to precede FillSlots, whose UpdateButtons would otherwise seed the input again and keep
    // the rename open.
    m_renaming = false;
    FillSlots();
}

void SelectSlotDialog::CancelRename()
{
    // The header was not touched while typing, so dropping the flag and the text undoes
    // everything.
    m_renaming = false;
    m_typedName.clear();
    UpdateButtons();
}

bool SelectSlotDialog::WriteSelectedHeader()
{
    const GameSaveHeader* header = SelectedHeader();
    const std::string folder = GameSaves::GetSlotFolder(m_selection);
    if (!header || folder.empty())
        return false;
    // Written whole to "info.tmp" before it replaces "info" (the old one kept as "info.bak"): a
    // failed write never loses the header.
    const auto result = engFileSys::Instance()->SaveReplacing(folder + GameSaves::kHeaderName,
                                                              [header](engFile& file) { return header->Write(file); });
    return result == engFileSys::SaveResult::kSaved;
}

bool SelectSlotDialog::OnKey(int32_t key, bool pressed)
{
    if (!m_renaming)
        return Dialog::OnKey(key, pressed);
    if (pressed && key == kKeyReturn)
        ConfirmRename();
    else if (pressed && key == kKeyEscape)
        CancelRename();
    // Runs for Enter and Escape too, after the rename has ended. The base dialog sees no key that
    // arrives during a rename.
    GetLayout()->HandleKey(key, pressed ? 1 : 0);
    return true;
}
