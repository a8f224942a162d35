/*
 * Runs one window that either joins a listed game or hosts one from a save slot. Input arrives as
 * layout requests, pointer events and keys, while server lists, pings and selector changes arrive
 * through a browser callback and global events. A new list flows through sorting, then the row
 * items, then the ping round, and item i always shows row i of the shared row vector. Questions
 * are held by the window and take input first; their answers either act at once or set a pending
 * flag that the next update carries out.
 */
#include "Source/Game/net/HLK_SetupDialog.h"

#include "Source/Game/menus/DelegateYesNoDialog.h"
#include "Source/Game/menus/IMenuHost.h"
#include "Source/Game/menus/ModListDialog.h"
#include "Source/Game/menus/YesNoDialog.h"
#include "Source/Game/net/GameChat.h"
#include "Source/Game/net/HLK_Client.h"
#include "Source/Game/net/HLK_ClientHost.h"
#include "Source/Game/net/HLK_HostSlots.h"
#include "Source/Game/net/HLK_Server.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/saves/ModSystem.h"
#include "Source/Game/saves/Profile.h"
#include "Source/Game/world/PlanetTypes.h"
#include "Tarnex/portable/Portable.h"
#include "core/Container.h"
#include "core/GlobalEvents.h"
#include "core/HashString.h"
#include "core/IArguments.h"
#include "core/XmlLoader.h"
#include "framework/engDraw.h"
#include "framework/engFileSys.h"
#include "framework/engGameApp.h"
#include "framework/layout/engLayoutButton.h"
#include "framework/layout/engLayoutHint.h"
#include "framework/layout/engLayoutObject.h"
#include "framework/layout/engLayoutSlider.h"
#include "framework/layout/engRequest.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Source/Game/net/HLK_SetupDialogShared.h"

using namespace hlk_setup;

// ---- Construction ----

HLK_SetupDialog::HLK_SetupDialog(int32_t mode) : Dialog(String(kLayout), true, false), m_mode(mode)
{
    // The listener keeps a bare pointer to this window, so the destructor takes it off the layout
    // before the window is gone.
    GetLayout()->SetListener(new ItemDrawListener(this));
    m_hint = std::make_shared<engLayoutHint>(GetLayout(), "", 0.0f, 1, 1, 2);
    // All the global listeners here are registered under this window as owner, which lets the
    // destructor drop them with one call.
    AddGlobalEventListener(
        HashString("OnFilterChange"),
        {new Container<HLK_SetupDialog, void(const char*, int32_t)>(this, &HLK_SetupDialog::OnFilterChange), this});
    AddGlobalEventListener(HashString(kChangeEvent),
                           {new Container<HLK_SetupDialog, void(const std::string&, int, const UIItem&)>(
                                this, &HLK_SetupDialog::OnHostChange),
                            this});
    AddGlobalEventListener(
        HashString("Hearthlink_PingTime"),
        {new Container<HLK_SetupDialog, void(uint64_t, float)>(this, &HLK_SetupDialog::OnPingTime), this});
    AddGlobalEventListener(HashString("FiveSecondsTicker"),
                           {new Container<HLK_SetupDialog, void()>(this, &HLK_SetupDialog::OnFiveSecondsTick), this});
}

HLK_SetupDialog::~HLK_SetupDialog()
{
    // The completion callback captures this window, and the client outlives it when the window
    // closes for a join or a hosted game. Without the reset, a late server list would call into a
    // destroyed object.
    if (HLK_ServerBrowser* browser = HLK_ServerBrowser::Instance())
        browser->SetCompletion(nullptr);
    RemoveGlobalEventListeners(this);
    if (Profile* profile = Profile::Instance())
    {
        // The sort order outlives the window through the profile: Show reads it back the next
        // time.
        profile->SetSort(m_sortColumn, m_sortAscending);
        profile->Save();
    }
    GetLayout()->SetListener(nullptr);
    m_serverHint.Reset();
    m_hint.reset();
    m_prompt.Reset();
    m_modList.Reset();
}

bool HLK_SetupDialog::ItemDrawListener::OnDrawObject(engLayoutObject* object, bool before)
{
    // Objects other than the row container are not clipped and are answered by their own
    // visibility; a null object gives false.
    if (!object || object != m_dialog->m_rowContainer)
        return object && object->IsVisible();
    // The listener is called on both sides of the container's drawing. The clip set before it has
    // to be cleared after it, or whatever is drawn next would be cut to the list area too.
    if (!before)
    {
        engDraw::Instance()->ClearClipRect();
        return true;
    }
    if (m_dialog->m_listArea)
    {
        int32_t rect[4];
        ModListDialog::ScreenRect(*m_dialog->m_listArea, rect);
        engDraw::Instance()->SetClipRect(rect[0], rect[1], rect[2], rect[3]);
    }
    return true;
}

// ---- Helpers ----

void HLK_SetupDialog::Send(int32_t kind, std::string_view element, const engRequestParam& value)
{
    // An element the layout does not have is skipped silently, so callers may address optional
    // controls without a check.
    if (FindElement(element))
        GetLayout()->ThrowRequest(kind, element, value);
}

void HLK_SetupDialog::SendUnder(engLayoutObject* parent, int32_t kind, std::string_view element,
                                const engRequestParam& value)
{
    // The rows are clones of one template and their parts share names such as "ping". The search
    // therefore starts at the given parent, as a search of the whole layout could not tell the
    // rows apart.
    if (parent && parent->FindByVar(element))
        parent->ThrowRequest(kind, element, value);
}

bool HLK_SetupDialog::IsClick(const engRequest& request) const
{
    // A click is the release of the button while the sender is still hovered, so pressing a button
    // and dragging off it does nothing. A true result also guarantees a sender that is not null.
    std::string event;
    return request.id == engLayoutObject::kRequestEvent && request.sender && request.value.ToString(event) &&
           engLayoutObject::SameText(event, "unclick") && request.sender->IsHovered();
}

std::string HLK_SetupDialog::Text(const std::string& key) const
{
    return WideToUtf8String(IHLK_ClientHost::Get().Localize(key));
}

std::string HLK_SetupDialog::PlanetName(uint32_t hash) const
{
    const PlanetTypes* planets = PlanetTypes::Instance();
    return planets ? std::string(planets->FindNameByHash(hash).Text()) : std::string();
}

UI_SelectLeftRight* HLK_SetupDialog::FindSelector(std::string_view name) const
{
    for (size_t i = 0; i < GetUIElementCount(); ++i)
        if (auto* selector = dynamic_cast<UI_SelectLeftRight*>(GetUIElement(i)); selector && selector->HasName(name))
            return selector;
    return nullptr;
}

void HLK_SetupDialog::AddSelector(std::string_view name, const std::vector<UIItem>& items, int32_t index)
{
    // Any earlier selector of this name is removed first, so building it again replaces it instead
    // of leaving two on one element.
    RemoveUIElement(name);
    AddUIElement(new UI_SelectLeftRight(FindElement(name), items, index, kChangeEvent, kRefreshEvent));
}

void HLK_SetupDialog::AddLayoutSelector(std::string_view name, int32_t index)
{
    RemoveUIElement(name);
    AddUIElement(new UI_SelectLeftRight(FindElement(name), index, kChangeEvent, kRefreshEvent));
}

void HLK_SetupDialog::RefreshHost(std::string_view name, int32_t index, uint32_t value)
{
    // Selectors are reached by name through the refresh event they were built with, so nobody has
    // to keep pointers to them, which a rebuild would leave dangling.
    SendGlobalEvent(EventName(kRefreshEvent), Arguments3<std::string, int, uint32_t>(std::string(name), index, value));
}

void HLK_SetupDialog::LeaveClient()
{
    if (HLK_Client::Instance())
        HLK_Client::DestroyInstance();
}

void HLK_SetupDialog::OpenPrompt(Dialog* prompt)
{
    // From here until its answer the prompt gets the window's keys and pointer events, and Update
    // goes no further than the prompt. A prompt already held is replaced.
    m_prompt = Ref<Dialog>(prompt);
    m_prompt->Show();
}

// ---- Dialog operations ----

void HLK_SetupDialog::Show()
{
    // The client must exist, and its browser must have the callback, before SetPage below asks for
    // the first list; otherwise the answer would have nowhere to go.
    HLK_Client* client = HLK_Client::CreateInstance();
    client->GetServerBrowser().SetCompletion([this] { OnServerList(); });
    Dialog::Show();
    // A stored column of -1 means that no order was saved, and the defaults stay: by ping,
    // ascending.
    if (const Profile* profile = Profile::Instance(); profile && profile->GetSortColumn() != -1)
    {
        m_sortColumn = profile->GetSortColumn();
        m_sortAscending = profile->GetSortAscending();
    }
    if (engLayoutObject* black = FindElement("black_screen"))
    {
        const vec2i screen = engGetScreenSize();
        black->SetSize(vec2f(static_cast<float>(screen.x), static_cast<float>(screen.y)));
        // In a running game the backdrop is hidden so that it does not cover the session.
        if (m_mode == kModeInGame)
            black->SetVisible(false);
    }
    // Both pointers are looked up once and kept, and either is null if the layout lacks the
    // element, so new code has to test them before use.
    m_rowContainer = FindElement("container");
    m_listArea = FindElement("server_list");
    m_selectedSlot = Profile::Instance() ? Profile::Instance()->GetSetupSlot() : 0;
    // SetPage ignores a request for the page already shown. Clearing the page first makes a
    // reopened window go through the full page change again.
    m_page = kPageNone;
    SetPage(kPageJoin);
    m_listFilter = 1;

    AddLayoutSelector("game_type", 0);
    AddSelector("max_players", Numbers(Steps(1, 5, 1)), 4);
    AddSelector("max_dwarfs", Numbers(Steps(3, 10, 1)), 7);
    // The last argument is the index of the starting choice and not its value: index 0 here starts
    // at 1.
    AddSelector("respawn_time", Numbers({1, 2, 3, 4, 5, 8, 10, 15, 20, 25, 30, 40, 50, 60}), 0);
    AddSelector("personal_res_count", Numbers(Steps(20, 500, 10)), 3);
    AddSelector("mana_count", Numbers(Steps(50, 900, 50)), 2);
    std::vector<UIItem> planets;
    // The lonely mountain is left out both by name and by level file, so another planet entry that
    // points to the same file is not offered either. The item's value is the hash of the name, and
    // the localized text is only its label.
    if (const PlanetTypes* types = PlanetTypes::Instance())
        for (const PlanetType& planet : types->GetTypes())
            if (planet.show && !engLayoutObject::SameText(planet.name.Text(), "lonely_mountain") &&
                !engLayoutObject::SameText(planet.fileHlk.c_str(), "levels/lonely_mountain.xml"))
                planets.push_back(UIItem{planet.name.Hash(), Text(planet.local.c_str()), planet.name.Text()});
    AddSelector("planets", planets, 0);
    std::vector<UIItem> weathers;
    XmlLoader* loader = XmlLoader::Instance();
    // Each link from the loader to the humidity node may be null. The loop then never runs and the
    // selector is built with no items.
    const TiXmlElement* root = loader ? loader->templates.RootElement() : nullptr;
    const TiXmlElement* humidity = root ? root->FirstChildElement("humidity") : nullptr;
    for (const TiXmlElement* child = humidity ? humidity->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement())
    {
        const char* local = child->Attribute("local");
        weathers.push_back(UIItem{Hash(child->Value()), Text(local ? local : ""), child->Value()});
    }
    AddSelector("weather", weathers, 0);
    std::vector<UIItem> difficulties;
    // A difficulty's value is its place in the table, so reordering the table would change the
    // meaning of the numbers.
    for (int32_t i = 0; i < 6; ++i)
        difficulties.push_back(UIItem{static_cast<uint32_t>(i), Text(kDifficulties[i]), kDifficulties[i]});
    AddSelector("difficult", difficulties, 2);
    AddLayoutSelector("mana_nerf", 0);
    BuildWaveFrequencySelector();
    BuildTechModeSelector();

    // These buttons wait for data: OnServerList enables the refresh, and UpdateJoinButtons the
    // others once a row is selected, the mod list only if that row has mods.
    for (const char* button : {"join", "refresh", "favorites", "show_mods"})
        Send(engLayoutObject::kRequestEnabled, button, engRequestParam(false));
    if (m_mode == kModeMenu)
    {
        // Sorting also sets the arrows on the column headers, so the restored order is visible
        // even before the first row arrives.
        SortRows();
        RefreshServerList();
    }
    else
        SetPage(kPageHost);
    m_hint->RegisterAll();
}

void HLK_SetupDialog::SetPage(int32_t page)
{
    // Asking for the current page or an unknown one changes nothing, so it does not cause another
    // list request or reload the slots.
    if (page == m_page || (page != kPageHost && page != kPageJoin))
        return;
    m_page = page;
    Send(engLayoutObject::kRequestVisible, "page_join", engRequestParam(page == kPageJoin));
    Send(engLayoutObject::kRequestVisible, "page_host", engRequestParam(page == kPageHost));
    if (page == kPageJoin)
    {
        // Each switch to the join page asks for a new list, as hosted games may have come and gone
        // while the host page was open.
        RefreshServerList();
        return;
    }
    // Entering the host page returns the selection to the profile's slot. The slots are loaded
    // before the controls are updated, because the controls show the selected slot.
    m_selectedSlot = Profile::Instance() ? Profile::Instance()->GetSetupSlot() : 0;
    LoadSlots();
    UpdateHostControls();
}

uint32_t HLK_SetupDialog::OnRequest(const engRequest& request)
{
    const engLayoutObject* sender = request.sender;
    if (Named(sender, "cancel"))
    {
        // The start menu gives up its client on leaving. In a running game the client belongs to
        // the session and has to stay.
        if (m_mode == kModeMenu)
            LeaveClient();
        return HashString("cancel").Hash();
    }
    if (m_page == kPageHost && sender && ValidSlot())
    {
        // Edits in the host page go straight into the selected slot's settings, with no separate
        // step to apply them. This reference stays on the old slot when a choice below changes the
        // selection, so it must not be used for the new one.
        SlotSettings& slot = m_slots[static_cast<size_t>(m_selectedSlot)];
        std::string text;
        bool on = false;
        if ((Named(sender, "load") || Named(sender, "create_new")) && sender->GetParent() &&
            Named(sender->GetParent(), "slots"))
        {
            // The slot number is the position of the sender under "slots". A position beyond the
            // loaded slots is ignored, and so is the slot already selected.
            const int32_t index = sender->GetIndexInParent();
            if (index != m_selectedSlot && index >= 0 && index < static_cast<int32_t>(m_slots.size()))
            {
                m_selectedSlot = index;
                ApplySlot();
                UpdateHostControls();
            }
        }
        else if (request.id == engLayoutObject::kRequestCustom && Named(sender, "world_name") &&
                 request.value.ToString(text))
            slot.worldName = text;
        else if (request.id == engLayoutObject::kRequestCustom && Named(sender, "password") &&
                 request.value.ToString(text))
            slot.password = text;
        else if (request.id == engLayoutObject::kRequestCustom && Named(sender, "unlim_res") &&
                 request.value.ToBool(on))
        {
            slot.unlimitedResources = on;
            BuildTechModeSelector();
        }
    }
    if (IsClick(request))
    {
        if (m_page == kPageHost)
        {
            if (Named(sender, "play_host") || Named(sender, "continue_host"))
            {
                if (m_mode == kModeMenu && StartHosting())
                    return HashString("close").Hash();
            }
            else if (Named(sender, "back"))
            {
                // In a running game there is no join page to go back to, so the window closes
                // instead.
                if (m_mode == kModeInGame)
                    Close();
                else
                    SetPage(kPageJoin);
            }
            else if (Named(sender, "delete") && ValidSlot() && m_mode == kModeMenu)
            {
                auto* question = new DelegateYesNoDialog(String("mess_remove_host"));
                // The question carries the slot number with it, so the answer applies to the slot
                // that was selected when the question was asked.
                question->SetValue(SimpleVariant(m_selectedSlot));
                question->SetOkDelegate(
                    new Container<HLK_SetupDialog, void(SimpleVariant)>(this, &HLK_SetupDialog::OnDeleteSlotConfirmed));
                OpenPrompt(question);
            }
        }
        else if (m_page == kPageJoin)
        {
            if (Named(sender, "show_mods") && ValidRow())
            {
                std::vector<ModSystem::ModInfo> mods;
                for (const std::string& id : m_rows[static_cast<size_t>(m_selectedRow)].modIds)
                {
                    ModSystem::ModInfo mod;
                    // The ids are decimal text; one that does not begin with a number becomes 0.
                    // Only the id is filled in here, the other fields keep their defaults.
                    mod.id = std::strtoull(id.c_str(), nullptr, 10);
                    mods.push_back(mod);
                }
                m_modList = Ref<ModListDialog>(new ModListDialog(mods, false, true));
                m_modList->Show();
            }
            else if (Named(sender, "favorites") && ValidRow())
            {
                if (Profile* profile = Profile::Instance())
                    HLK_ServerRows::ToggleFavourite(m_rows[static_cast<size_t>(m_selectedRow)],
                                                    profile->GetFavouriteServers());
                // Favourites are listed first, so the change can move the row. The items stay
                // where they are and only the data behind them is reordered, which is why every
                // item is written again.
                SortRows();
                UpdateRows(-1);
            }
            else if (Named(sender, "join") && ValidRow())
                BeginJoin(true);
            else if (Named(sender, "create_host"))
                SetPage(kPageHost);
            else if (Named(sender, "refresh"))
                RefreshServerList();
            else
                for (int32_t column = 0; column < 5; ++column)
                    if (Named(sender, kSortHeaders[column]))
                    {
                        // A second click on the same header reverses the order, and a new header
                        // starts ascending. From column 4 ascending, a click on 4 gives 4
                        // descending, then a click on 1 gives 1 ascending.
                        if (column == m_sortColumn)
                            m_sortAscending = !m_sortAscending;
                        else
                        {
                            m_sortColumn = column;
                            m_sortAscending = true;
                        }
                        SortRows();
                        UpdateRows(-1);
                    }
        }
    }
    if (m_page == kPageJoin && request.id == engLayoutObject::kRequestCustom && sender)
    {
        bool on = false;
        float position = 0.0f;
        if (Named(sender, "item") && request.value.ToBool(on) && on && sender->GetParent() == m_rowContainer)
        {
            // The item's index can serve as the row's index because LayoutRows keeps the items in
            // the order of the rows. Requests that switch an item off are ignored, so there is no
            // moment without a selection.
            m_selectedRow = sender->GetIndexInParent();
            UpdateJoinButtons();
        }
        else if (Named(sender, "filter_global") && request.value.ToBool(on))
            // The filter element's state goes out as the list filter's change; the next refresh
            // asks for the internet or the local-network list by it.
            SendGlobalEvent(EventName("OnFilterChange"), Arguments2<const char*, int32_t>("filter_global", on ? 1 : 0));
        else if (Named(sender, "scroll") && request.value.ToFloat(position))
        {
            // The slider's position is a fraction of the scroll extent: with an extent of 600,
            // position 0.25 puts the container at -150.
            if (m_rowContainer)
                m_rowContainer->SetPosition(vec2f(0.0f, -m_scrollExtent * position));
            UpdateRowVisibility();
        }
    }
    return 0;
}

uint32_t HLK_SetupDialog::Update(float dt)
{
    // Pings and hints run before the held dialogs are looked at, so the ping round goes on while a
    // question is open. Without a client the round still advances but sends nothing.
    if (HLK_Client* client = HLK_Client::Instance())
        m_ping.Update(dt, m_rows, m_sortColumn, [client](uint64_t serverId) { client->SendPing(serverId); });
    else
        m_ping.Update(dt, m_rows, m_sortColumn, [](uint64_t) {});
    m_hint->Update(dt);
    if (m_serverHint)
        m_serverHint->Update(dt);
    if (m_modList)
    {
        const uint32_t result = m_modList->Update(dt);
        // Any result other than an answer means that the mod list is still open, and neither a
        // prompt nor the window itself gets this step.
        if (result != HashString("ok").Hash() && result != HashString("cancel").Hash())
            return 0;
        m_modList->SetShown(false);
        m_modList.Reset();
    }
    if (m_prompt)
    {
        const uint32_t result = m_prompt->Update(dt);
        // One slot holds both yes/no questions and text prompts, so all four answers are accepted
        // as the end of it.
        if (result != HashString("ok").Hash() && result != HashString("cancel").Hash() &&
            result != HashString("yes").Hash() && result != HashString("no").Hash())
            return 0;
        // The answered prompt is let go before the pending join below, since that join may put a
        // password prompt in the same place.
        m_prompt->SetShown(false);
        m_prompt.Reset();
    }
    if (m_pendingJoin)
    {
        // The flag is cleared first so that the join is tried once. It goes on without the mod
        // check, which would otherwise show the same notice again after each answer.
        m_pendingJoin = false;
        BeginJoin(false);
        // A password prompt has just opened; it takes over from the next update.
        if (m_prompt)
            return 0;
    }
    if (m_pendingHost)
    {
        m_pendingHost = false;
        // The page is tested again because it may have changed between the key press and this
        // step.
        if (m_page == kPageHost && StartHosting())
            return HashString("close").Hash();
    }
    return Dialog::Update(dt);
}

bool HLK_SetupDialog::OnPointer(int32_t kind, int32_t x, int32_t y)
{
    // The mod list comes before the prompt, in the same order as in Update, so the dialog that
    // gets the input is the one being updated.
    if (m_modList)
        return m_modList->OnPointer(kind, x, y);
    if (m_prompt)
        return m_prompt->OnPointer(kind, x, y);
    if (kind == kWheelKind && m_page == kPageJoin && m_scrollExtent > 0.0f)
    {
        // The wheel's step is the event's third value.
        float position = 0.0f;
        if (auto* scroll = dynamic_cast<engLayoutSlider*>(FindElement("scroll")))
        {
            position = scroll->GetValue();
            {
                // Dividing by the extent makes a wheel step move the list by the same 100 units
                // whatever its length. With an extent of 500, a step of 1 takes position 0.5 to
                // 0.3, and the container from -250 to -150.
                position = std::clamp(position - (static_cast<float>(y) * 100.0f) / m_scrollExtent, 0.0f, 1.0f);
                Send(engLayoutObject::kRequestCustom, "scroll", engRequestParam(position));
                if (m_rowContainer)
                    m_rowContainer->SetPosition(vec2f(0.0f, -m_scrollExtent * position));
                UpdateRowVisibility();
            }
        }
        return true;
    }
    // Rows just past the edge of the list are clipped in drawing but still placed there. The list
    // is therefore enabled only for presses that land inside it.
    if (kind == kPressKind && m_listArea)
        m_listArea->SetEnabled(IsPointOnElement(vec2i(x, y), "server_list"));
    m_hint->HandleInput(kind, x, y);
    if (m_serverHint)
        m_serverHint->HandleInput(kind, x, y);
    return Dialog::OnPointer(kind, x, y);
}

bool HLK_SetupDialog::OnKey(int32_t key, bool pressed)
{
    if (!IsShown())
        return false;
    if (m_prompt)
        return m_prompt->OnKey(key, pressed);
    if (pressed)
    {
        if (key == kKeyEscape)
        {
            // Escape has to do the same as the cancel button, including giving up the client; only
            // the way of reporting the result differs.
            if (m_mode == kModeMenu)
                LeaveClient();
            SetResult(HashString("cancel"));
            return true;
        }
        if (m_page == kPageHost && key == kKeyReturn)
        {
            // Hosting needs the start menu's window; the in-game view only shows the session. The
            // window's next step hosts and answers "close", as the host button does: hosting
            // closes every window, which would otherwise answer before it.
            if (m_mode == kModeMenu)
                m_pendingHost = true;
            return true;
        }
        if (m_page == kPageJoin)
        {
            // The arrow keys test their bounds here, while the page keys may overshoot and rely on
            // SelectRow: with 12 rows and row 5 selected, Page Down asks for 15 and gets 11.
            const int32_t last = static_cast<int32_t>(m_rows.size()) - 1;
            if (key == kKeyReturn && ValidRow())
                BeginJoin(false);
            else if (key == kKeyPageUp)
                SelectRow(m_selectedRow - kPageStep);
            else if (key == kKeyPageDown)
                SelectRow(m_selectedRow + kPageStep);
            else if (key == kKeyUp && m_selectedRow > 0)
                SelectRow(m_selectedRow - 1);
            else if (key == kKeyDown && m_selectedRow < last)
                SelectRow(m_selectedRow + 1);
            // The new row may differ from the old one in having mods, which decides whether the
            // mod list button is enabled.
            UpdateJoinButtons();
        }
    }
    return false;
}

void HLK_SetupDialog::Draw()
{
    // A held question or mod list is a dialog of its own above the window: the dialog manager
    // draws it. The hints are elements of the window's layout, drawn with it.
    Dialog::Draw();
}

// ---- The join page ----

void HLK_SetupDialog::RefreshServerList()
{
    HLK_Client* client = HLK_Client::CreateInstance();
    // The button stays disabled until OnServerList runs, so it cannot start a second request while
    // one is under way.
    Send(engLayoutObject::kRequestEnabled, "refresh", engRequestParam(false));
    HLK_ServerBrowser& browser = client->GetServerBrowser();
    if (m_listFilter != 0)
        browser.RequestList();
    else
        browser.RequestLanList();
}

void HLK_SetupDialog::OnFilterChange(const char* name, int32_t value)
{
    // The filter event is global, so a change is taken only on the join page and only under this
    // filter's name.
    if (m_page == kPageJoin && name && engLayoutObject::SameText(name, "filter_global"))
        m_listFilter = value;
}

void HLK_SetupDialog::OnServerList()
{
    Send(engLayoutObject::kRequestEnabled, "refresh", engRequestParam(true));
    // The old rows go first, so if there is no browser the window shows an empty list and not an
    // outdated one.
    m_rows.clear();
    if (HLK_ServerBrowser* browser = HLK_ServerBrowser::Instance())
    {
        std::vector<uint64_t> none;
        Profile* profile = Profile::Instance();
        m_rows =
            HLK_ServerRows::RowsFromEntries(browser->GetEntries(), profile ? profile->GetFavouriteServers() : none);
    }
    // The order matters: the layout step writes row i into item i and so needs the rows sorted,
    // and the ping round starts from the final number of rows.
    SortRows();
    LayoutRows();
    m_ping.Start(m_rows.size());
}

void HLK_SetupDialog::LayoutRows()
{
    engLayoutObject* templates = FindElement("templates");
    engLayoutObject* item = templates ? templates->FindByVar("item") : nullptr;
    if (item && m_listArea && m_rowContainer)
    {
        const float areaHeight = m_listArea->GetSize().y;
        // The band is the list area plus one item height at each end, measured from the centre. An
        // area of 400 with items of 40 gives -240 to 240, so a row that is partly in view is never
        // hidden.
        m_bandTop = -areaHeight / 2 - item->GetSize().y;
        m_bandBottom = areaHeight / 2 + item->GetSize().y;
        const int32_t wanted = static_cast<int32_t>(m_rows.size());
        const int32_t d = wanted - m_rowContainer->GetChildCount();
        // This recovers the height of the existing items from the last extent: ten items of 40 in
        // an area of 300 left an extent of 100, and 100 + 300 is 400. It also holds for short
        // lists, where the extent is negative.
        float running = m_rowContainer->GetChildCount() > 0 ? m_scrollExtent + areaHeight : 0.0f;
        while (m_rowContainer->GetChildCount() > wanted)
        {
            // Items are taken from the end, so those that remain keep their positions. The item is
            // detached before it is deleted, or the container would keep a dead child.
            engLayoutObject* last = m_rowContainer->GetChild(m_rowContainer->GetChildCount() - 1);
            running -= last->GetSize().y;
            m_rowContainer->RemoveChild(last, false);
            delete last;
        }
        while (m_rowContainer->GetChildCount() < wanted)
        {
            // If a clone cannot be made, the list simply ends up with fewer items than rows;
            // UpdateRows goes by the smaller count.
            engLayoutObject* copy = item->Clone();
            if (!copy)
                break;
            copy->SetVisible(true);
            const float height = copy->GetSize().y;
            // Positions are item centres relative to the centre of the area. In an area of 300 the
            // first item of 40 lands at 0 + 20 - 150 = -130, with its top edge on the area's top
            // at -150.
            copy->SetPosition(vec2f(0.0f, running + height / 2 - areaHeight / 2));
            running += height;
            m_rowContainer->AddChild(copy, false, false);
        }
        // With the same number of rows the items and the extent are still right and are reused;
        // only their contents are rewritten below.
        if (d != 0)
        {
            m_scrollExtent = running - areaHeight;
            m_rowContainer->SetPosition(vec2f(0.0f, 0.0f));
        }
        // A new list selects its first row. This has to come before UpdateRows, which marks the
        // selected item; with no rows, index 0 still fails ValidRow.
        m_selectedRow = 0;
        UpdateJoinButtons();
        UpdateRows(-1);
    }
    UpdateRowVisibility();
    Send(engLayoutObject::kRequestVisible, "scroll", engRequestParam(m_scrollExtent > 0.0f));
    if (m_scrollExtent > 0.0f)
        Send(engLayoutObject::kRequestCustom, "scroll", engRequestParam(0.0f));
}

void HLK_SetupDialog::UpdateRows(int32_t index)
{
    // An index of -1 means all rows. The tooltip is then built anew, so it holds no records for
    // items that have been deleted; an update of one row keeps the tooltip and replaces that row's
    // record.
    if (index == -1)
        m_serverHint = Ref<LayoutHintServer>(new LayoutHintServer(GetLayout(), "Server", 0.5f, 1, 1, 0));
    if (!m_rowContainer)
        return;
    const int32_t count = std::min(m_rowContainer->GetChildCount(), static_cast<int32_t>(m_rows.size()));
    for (int32_t i = 0; i < count; ++i)
    {
        if (index != -1 && index != i)
            continue;
        engLayoutObject* item = m_rowContainer->GetChild(i);
        const ServerRow& row = m_rows[static_cast<size_t>(i)];
        SetPressed(item, i == m_selectedRow);
        if (m_serverHint)
            m_serverHint->SetServer(item, HintRecord(row));
        SendUnder(item, engLayoutObject::kRequestCustom, "name", engRequestParam(Utf8ToWideString(row.name)));
        SendUnder(item, engLayoutObject::kRequestVisible, "t_creative", engRequestParam(row.type == 1));
        SendUnder(item, engLayoutObject::kRequestVisible, "t_survival", engRequestParam(row.type == 0));
        SendUnder(item, engLayoutObject::kRequestVisible, "lock", engRequestParam(row.hasPassword));
        SendUnder(item, engLayoutObject::kRequestVisible, "fav", engRequestParam(row.favourite));
        // The mark for a recently played game gives way to the favourite mark, so a row never
        // shows both.
        SendUnder(item, engLayoutObject::kRequestVisible, "last",
                  engRequestParam(row.recentIndex != -1 && !row.favourite));
        SendUnder(item, engLayoutObject::kRequestVisible, "mods", engRequestParam(!row.modNames.empty()));
        SendUnder(item, engLayoutObject::kRequestCustom, "players", engRequestParam(row.players));
        // One element shows both numbers: the first request sets the players present and this one
        // the maximum.
        SendUnder(item, kRequestSecondValue, "players", engRequestParam(row.maxPlayers));
        SendUnder(item, engLayoutObject::kRequestCustom, "ping",
                  engRequestParam(Utf8ToWideString(HLK_ServerRows::PingText(row.ping))));
    }
    GetLayout()->Update(0.0f);
}

LayoutHintServer::Record HLK_SetupDialog::HintRecord(const ServerRow& row)
{
    LayoutHintServer::Record record;
    record.ownerName = row.ownerName;
    record.worldType = row.map;
    record.techTree = row.techMode;
    record.time = row.time;
    record.difficulty = row.difficulty;
    return record;
}

void HLK_SetupDialog::UpdateRowVisibility()
{
    if (m_rowContainer)
    {
        const float base = m_rowContainer->GetPosition().y;
        for (int32_t i = 0; i < m_rowContainer->GetChildCount(); ++i)
        {
            engLayoutObject* child = m_rowContainer->GetChild(i);
            // The sum is the item's place relative to the centre of the list. With a band of -240
            // to 240 and the container at -200, an item at 500 comes to 300 and is hidden, while
            // one at 400 comes to 200 and is shown.
            const float y = child->GetPosition().y + base;
            child->SetVisible(m_bandTop <= y && y <= m_bandBottom);
        }
    }
    GetLayout()->Update(0.0f);
}

void HLK_SetupDialog::SelectRow(int32_t index)
{
    if (!m_rowContainer || !m_listArea)
        return;
    // An index below zero becomes the first row and one past the end the last. In an empty list an
    // index of 0 or more becomes -1, which the next test turns away.
    const int32_t target = index < 0 ? 0 : std::min(index, static_cast<int32_t>(m_rows.size()) - 1);
    if (target == m_selectedRow || target < 0)
        return;
    const float half = m_listArea->GetSize().y / 2;
    // The loop goes through every item and not just the target, because the item selected before
    // has to be released as well.
    for (int32_t i = 0; i < m_rowContainer->GetChildCount(); ++i)
    {
        engLayoutObject* item = m_rowContainer->GetChild(i);
        SetPressed(item, i == target);
        if (i != target)
            continue;
        const float c = item->GetPosition().y + m_rowContainer->GetPosition().y;
        const float h = item->GetSize().y;
        if (c - h / 2 < -half || c + h / 2 > half)
        {
            // The list moves just far enough: going up, the row's top edge meets the area's top,
            // and going down, its bottom edge meets the bottom. With half at 150, a row of 40
            // centred at 170 gives 150 - 190 = -40.
            const float shift = target < m_selectedRow ? -half - (c - h / 2) : half - (c + h / 2);
            m_rowContainer->SetPosition(vec2f(0.0f, m_rowContainer->GetPosition().y + shift));
            // The slider gets the inverse of the scroll formula in OnRequest: a container at -150
            // with an extent of 600 gives 0.25.
            if (m_scrollExtent > 0.0f)
                Send(engLayoutObject::kRequestCustom, "scroll",
                     engRequestParam(std::clamp(-m_rowContainer->GetPosition().y / m_scrollExtent, 0.0f, 1.0f)));
        }
    }
    // The old selection is needed in the loop to tell the direction of the move, so it is replaced
    // only now.
    m_selectedRow = target;
    UpdateRowVisibility();
}

void HLK_SetupDialog::UpdateJoinButtons()
{
    if (!ValidRow())
        return;
    Send(engLayoutObject::kRequestEnabled, "join", engRequestParam(true));
    Send(engLayoutObject::kRequestEnabled, "favorites", engRequestParam(true));
    Send(engLayoutObject::kRequestEnabled, "show_mods",
         engRequestParam(!m_rows[static_cast<size_t>(m_selectedRow)].modNames.empty()));
}

void HLK_SetupDialog::SortRows()
{
    // Each header has an arrow for either direction, and all of them are set each time, so the
    // arrow of the previous column goes out.
    for (int32_t column = 0; column < 5; ++column)
    {
        const std::string header = kSortHeaders[column];
        Send(engLayoutObject::kRequestVisible, header + "_up",
             engRequestParam(column == m_sortColumn && m_sortAscending));
        Send(engLayoutObject::kRequestVisible, header + "_down",
             engRequestParam(column == m_sortColumn && !m_sortAscending));
    }
    GetLayout()->Update(0.0f);
    std::vector<uint64_t> none;
    Profile* profile = Profile::Instance();
    const int32_t before = m_selectedRow;
    // Sorting takes the selected index and returns the one to select afterwards, as the rows
    // change places under the selection.
    m_selectedRow = HLK_ServerRows::SortRows(m_rows, profile ? profile->GetRecentGames() : none, m_sortColumn,
                                             m_sortAscending, m_selectedRow);
    if (m_selectedRow != before || ValidRow())
        UpdateJoinButtons();
}

void HLK_SetupDialog::OnFiveSecondsTick() { m_ping.OnTick(m_rows.size()); }

void HLK_SetupDialog::OnPingTime(uint64_t serverId, float seconds)
{
    const int32_t index = m_ping.OnPingTime(m_rows, serverId, seconds);
    // When the list is sorted by ping, a new time can move the row, so it is not written alone;
    // the resort below rewrites all rows when the ping round calls for it.
    if (index >= 0 && m_sortColumn != HLK_ServerRows::kColumnPing)
        UpdateRows(index);
    if (m_ping.TakeResort())
    {
        SortRows();
        UpdateRows(-1);
    }
}

void HLK_SetupDialog::BeginJoin(bool checkMods)
{
    if (!ValidRow())
        return;
    const ServerRow& row = m_rows[static_cast<size_t>(m_selectedRow)];
    if (checkMods)
    {
        std::vector<std::string> local;
        for (const String& name : ModSystem::GetEnabledModNames())
            local.emplace_back(name.c_str());
        if (!HLK_ServerRows::ModsMatch(row.modNames, local))
        {
            // The text depends on the player's own mods: with none enabled it is the message about
            // a game with mods, otherwise the one about different mods.
            auto* notice =
                new FuncYesNoDialog(String(local.empty() ? "mess_join_with_mods" : "mess_join_with_diff_mods"));
            // Whatever the answer, the join goes on at the next update (the notice only informs).
            notice->SetAnswerFunction([this](bool, SimpleVariant) { m_pendingJoin = true; });
            OpenPrompt(notice);
            return;
        }
    }
    // The join stops here and continues in OnPasswordEntered, so a prompt that is cancelled leaves
    // the window on the list.
    if (row.hasPassword)
    {
        auto* prompt = new TextInputDialog(String("mess_password"));
        prompt->SetOkDelegate(
            new Container<HLK_SetupDialog, void(SimpleVariant)>(this, &HLK_SetupDialog::OnPasswordEntered));
        OpenPrompt(prompt);
        return;
    }
    JoinSelectedServer();
}

void HLK_SetupDialog::OnPasswordEntered(SimpleVariant value)
{
    // The password goes to the client only, never to the log.
    HLK_Client::CreateInstance()->SetPassword(value.ToString(String(), ' ').c_str());
    JoinSelectedServer();
}

void HLK_SetupDialog::JoinSelectedServer()
{
    // The row is tested again because a new list can arrive while a password prompt is open, and
    // the selected row may be gone by then.
    if (!ValidRow())
        return;
    const ServerRow& row = m_rows[static_cast<size_t>(m_selectedRow)];
    HLK_Client* client = HLK_Client::CreateInstance();
    // A lobby id of 0 means that the game has no lobby to enter, and the client connects by the
    // server's id instead.
    if (row.lobbyId != 0)
        client->JoinLobby(row.lobbyId, false);
    else
        client->Connect(row.serverId, false);
    client->SetServerName(row.name);
    SendGlobalEvent(EventName("CloseAllDialogs"));
    IHLK_ClientHost::Get().ShowJoinWaitScreen();
    // The chat is emptied so that lines from an earlier game do not show up in this one.
    GameChat::Instance()->Clear();
}
