// The in-game menu: the world summary, the player and ban lists with their buttons, the hover of
// the rows and the clipped drawing of the scrolled list.
#include "Source/Game/menus/MenuGameDialog.h"

#include "Source/Game/menus/DelegateYesNoDialog.h"
#include "Source/Game/menus/IMenuHost.h"
#include "Source/Game/menus/WorldSummaryTexts.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/net/PlayerColorTable.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/saves/GameSaveHeader.h"
#include "Source/Game/world/LevelConfig.h"
#include "Tarnex/portable/Portable.h"
#include "core/Container.h"
#include "core/GlobalEvents.h"
#include "framework/engDraw.h"
#include "framework/engLocal.h"
#include "framework/engRect.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutAnimation.h"
#include "framework/layout/engLayoutButton.h"
#include "framework/layout/engLayoutHint.h"
#include "framework/layout/engLayoutText.h"
#include "framework/layout/engRequest.h"

#include <cmath>
#include <ctime>

namespace
{
const uint32_t kOptions = HashString("options").Hash();
const uint32_t kQuit = HashString("quit").Hash();
// Key under which RebuildList stores a list index on a row element and MenuRowIndex reads it back.
// Player rows keep it on "butts", ban rows on the row itself, in both cases the parent that the
// clicked button is expected to have.
const uint32_t kIdx = HashString("idx").Hash();
// The order is fixed: RebuildList looks the names up in a loop of five and unpacks the results by
// position as player, inactive, ban, titlePlayers and titleBan. A name moved or added here needs
// the same change there.
constexpr const char* kTemplates[] = {"player_template", "inactive_player_template", "ban_template", "title_players",
                                      "title_ban"};
constexpr int64_t kDay = 86400;
constexpr int64_t kHour = 3600;

bool IsMenuEvent(const engRequest& request, const char* kind)
{
    std::string event;
    return request.id == engLayoutObject::kRequestEvent && request.value.ToString(event) &&
           engLayoutObject::SameText(event, kind);
}

// The sender's name as the layout file gives it (clones are renamed; the var keeps the name).
std::string MenuSenderName(const engRequest& request)
{
    if (!request.sender)
        return std::string(request.name.Text().c_str());
    return request.sender->GetVar().empty() ? request.sender->GetName() : request.sender->GetVar();
}

// The row index kept on the sender's parent; -1 when absent.
int32_t MenuRowIndex(const engRequest& request)
{
    const engLayoutObject* parent = request.sender ? request.sender->GetParent() : nullptr;
    if (!parent)
        return -1;
    // The index sits on the parent rather than on the sender, so all buttons of one row share a
    // single stored value. A missing key and a value that does not convert to an integer both give
    // -1, which the callers reject by a range check.
    const auto& values = parent->GetValues().values;
    const auto found = values.find(kIdx);
    int32_t index = -1;
    if (found == values.end() || !found->second.ToInt(index))
        return -1;
    return index;
}

// Does nothing when the row is null, has no such element, or the element is not a text, so a
// template may leave parts out.
void SetRowText(engLayoutObject* row, const char* var, int n, const std::u16string& text)
{
    if (auto* shown = dynamic_cast<engLayoutText*>(row ? row->FindByVar(var) : nullptr))
        shown->SetArgument(n, text);
}

void ShowRowPart(engLayoutObject* row, const char* var, bool on)
{
    if (engLayoutObject* element = row ? row->FindByVar(var) : nullptr)
        element->SetVisible(on);
}
} // namespace

// Limits the drawing of the list container to the window of "scroll_list". The clip rectangle is
// set in the call before the container is drawn and cleared in the call after it, so rows scrolled
// past the edge are cut while the rest of the menu is drawn whole.
class MenuGameDialog::ItemDrawListener : public engLayout::Listener
{
public:
    explicit ItemDrawListener(MenuGameDialog* dialog) : m_dialog(dialog) {}

    bool OnDrawObject(engLayoutObject* object, bool before) override
    {
        // Objects other than the container keep their normal rule, drawn when visible; null is
        // refused.
        if (!object || object != m_dialog->m_container)
            return object && object->IsVisible();
        if (!before)
        {
            // Must run whenever the clip was set, or whatever is drawn after the list would be cut
            // to its window as well.
            engDraw::Instance()->ClearClipRect();
            return true;
        }
        if (engLayoutObject* window = m_dialog->m_scrollList)
        {
            const engLayout* layout = window->GetLayout();
            const vec2f layoutScale = layout ? layout->GetScale() : vec2f(1, 1);
            const float w = window->GetSize().x * window->GetScale().x * layoutScale.x;
            const float h = window->GetSize().y * window->GetScale().y * layoutScale.y;
            // The world position is the element's centre, so half the scaled size is taken off to
            // get the top left corner. Adding 0.5 before floor rounds to the nearest pixel: centre
            // 400 and width 301 give 400 - 150.5 + 0.5 = 250 for the left edge and 301 for the
            // width.
            const vec2f centre = window->GetWorldPosition();
            engDraw::Instance()->SetClipRect(static_cast<int32_t>(std::floor(centre.x - w / 2 + 0.5f)),
                                             static_cast<int32_t>(std::floor(centre.y - h / 2 + 0.5f)),
                                             static_cast<int32_t>(std::floor(w + 0.5f)),
                                             static_cast<int32_t>(std::floor(h + 0.5f)));
        }
        return object->IsVisible();
    }

private:
    MenuGameDialog* m_dialog;
};

// Sets up what the other methods rely on: a hint, the clipping listener, the rebuild on a change
// of the players, and the system time as the clock until SetClock replaces it. No rows are built
// here; that happens in RebuildList.
MenuGameDialog::MenuGameDialog() : Dialog(String("ui_gamemenu"), true, false)
{
    MakeHint();
    GetLayout()->SetListener(new ItemDrawListener(this));
    // Registered with this as the owner, the same pointer the destructor passes to remove it.
    AddGlobalEventListener(
        HashString(IHlkPlayers::kPlayersChanged),
        GlobalEventListener{new Container<MenuGameDialog, void()>(this, &MenuGameDialog::RebuildList), this});
    m_clock = [] { return static_cast<int64_t>(std::time(nullptr)); };
}

MenuGameDialog::~MenuGameDialog()
{
    m_hint.reset();
    // Without this a later change of the players would call RebuildList on a destroyed dialog.
    RemoveGlobalEventListeners(this);
    // The listener points back here: the layout may outlive the dialog in a cache.
    GetLayout()->SetListener(nullptr);
}

// Replaces the hint with a fresh one; the old one is destroyed once the new one is built. A new
// hint has nothing registered, so RegisterAll has to follow, as it does in Show and RebuildList.
void MenuGameDialog::MakeHint() { m_hint = std::make_unique<engLayoutHint>(GetLayout(), std::string(), 0.3f, 1, 1, 2); }

// Pads to two digits and cuts nothing: 7 gives "07", 10 gives "10" and 125 stays "125".
std::u16string MenuGameDialog::TwoDigits(int64_t value)
{
    const std::u16string digits = Utf8ToWideString(std::to_string(value));
    return value >= 10 ? digits : u"0" + digits;
}

// Picks the coarsest fitting form. 90000 seconds give shown 0 with "01" day and "01" hour; 7200
// give shown 1 with "02" hours; 1800 keep the defaults, shown 2 with both texts empty.
MenuGameDialog::LastVisit MenuGameDialog::LastVisitTexts(int64_t elapsed)
{
    LastVisit texts;
    // The remainder within the day serves both branches: beside a day count it is the hours left
    // over, and below one day it equals the full number of hours.
    const std::u16string hours = TwoDigits(elapsed % kDay / kHour);
    if (elapsed >= kDay)
    {
        texts.shown = 0;
        texts.first = TwoDigits(elapsed / kDay);
        texts.second = hours;
    }
    else if (elapsed >= kHour)
    {
        texts.shown = 1;
        texts.first = hours;
    }
    return texts;
}

const char* MenuGameDialog::TemperatureKey(const std::string& word)
{
    // Words other than "cold" and "hot", the empty one from a missing level config included, fall
    // to the normal key. LandscapeKey treats its unknown words the same way, as plain.
    return word == "cold" ? "TempCold" : word == "hot" ? "TempHot" : "TempNormal";
}

const char* MenuGameDialog::LandscapeKey(const std::string& word)
{
    return word == "mountains" ? "TopoMountain" : word == "hills" ? "TopoHills" : "TopoPlain";
}

void MenuGameDialog::SetArg(std::string_view element, int n, const std::u16string& text)
{
    // An absent element or one that is not a text is passed over silently, which lets FillSummary
    // write its fields without checking what the layout holds.
    if (auto* shown = dynamic_cast<engLayoutText*>(FindElement(element)))
        shown->SetArgument(n, text);
}

void MenuGameDialog::SetVisible(std::string_view element, bool on)
{
    if (engLayoutObject* object = FindElement(element))
        object->SetVisible(on);
}

// Decides who gets the host's tools: RebuildList uses it for the row buttons and the ban list,
// HoverRows for the highlighting. Without a players object the answer is false.
bool MenuGameDialog::IsHostClient() const
{
    const IHlkPlayers* players = IHlkPlayers::Get();
    return players && players->HasClient(false) && players->IsHost();
}

// Switches between the "main" and "hearthlink" parts by the network mode and fills the chosen one
// before Dialog::Show, so the menu appears with its contents and position already set.
void MenuGameDialog::Show()
{
    if (NetworkHelper::GetGameNetworkMode() == kNetworkModeHearthlink)
    {
        SetVisible("main", false);
        SetVisible("hearthlink", true);
        RebuildList();
    }
    else
    {
        SetVisible("main", true);
        SetVisible("hearthlink", false);
        const LevelConfig* config = LevelConfig::InstanceIfExists();
        const GameSaveHeader* header = config ? config->GetHeader() : nullptr;
        // Without a level config or save header there is no world to sum up; leaving here skips
        // Dialog::Show, the slide and the sound.
        if (!header)
            return;
        FillSummary(*header);
    }
    Realign();
    Dialog::Show();
    if (Sounds* sounds = Sounds::InstanceIfExists())
        sounds->Play(String("window_appear"), vec2f(0, 0), vec2f(0, 0));
    // In a single-player game this registers the hint made in the constructor. In the networked
    // mode RebuildList has already made and registered a new one.
    if (m_hint)
        m_hint->RegisterAll();
}

// Writes the header's data into the text elements. The flag customWorld picks the set of elements:
// 1 fills those with the "c_" prefix and shows "custom", 0 fills the plain ones and shows
// "campaign". Another value fills the plain ones with both groups hidden.
void MenuGameDialog::FillSummary(const GameSaveHeader& header)
{
    const IMenuHost* host = IMenuHost::Get();
    const int64_t seconds = host ? static_cast<int64_t>(host->GetPlayTime()) : 0;
    // Hours and minutes of the play time: 7384 seconds give 7384 / 3600 = 2 and 184 / 60 = 3,
    // shown as "02" and "03". Hours are not wrapped into days, and without a host both are "00".
    SetArg("time", 1, TwoDigits(seconds / kHour));
    SetArg("time", 2, TwoDigits(seconds % kHour / 60));

    const std::string prefix = header.customWorld == 1 ? "c_" : "";
    SetArg(prefix + "size", 1, WorldSummaryTexts::SizeText(header));
    SetArg(prefix + "humidity", 1, WorldSummaryTexts::HumidityText(header));
    SetArg(prefix + "diff", 1, WorldSummaryTexts::DifficultyText(header));
    SetArg(prefix + "world_type", 1, WorldSummaryTexts::PlanetText(header));
    SetVisible("campaign", header.customWorld == 0);
    SetVisible("custom", header.customWorld == 1);
    if (header.customWorld == 1)
    {
        SetArg("tech_mode", 1, WorldSummaryTexts::TechModeText(header));
        SetArg("game_mode", 1, WorldSummaryTexts::GameModeText(header));
    }
    else if (header.customWorld == 0)
    {
        SetArg("level", 1, Utf8ToWideString(std::to_string(header.levelNumber)));
        const LevelConfig* config = LevelConfig::InstanceIfExists();
        // With no config both words stay empty, and the key functions turn them into the normal
        // temperature and the plain landscape.
        const std::string temperature = config ? config->GetText("params/temperatureTemplate").c_str() : "";
        const std::string landscape = config ? config->GetText("params/lanscapeTemplate").c_str() : "";
        SetArg("temp", 1, Localize(TemperatureKey(temperature)));
        SetArg("topo", 1, Localize(LandscapeKey(landscape)));
    }
}

// Converts a running height, counted from the top of the list, into the clone's centre relative to
// the middle of the window. With top 45, a row 40 high and a window of 400, the centre lies at 45
// + 20 - 200 = -135. The caller advances the running height itself, and gets null when the
// template cannot be cloned.
engLayoutObject* MenuGameDialog::PlaceClone(const engLayoutObject* templ, float top, float windowHeight)
{
    engLayoutObject* clone = templ->Clone();
    if (!clone)
        return nullptr;
    const float h = clone->GetSize().y;
    clone->SetPosition(vec2f(0.0f, top + h / 2 - windowHeight / 2));
    clone->SetVisible(true);
    m_container->AddChild(clone, false, true);
    return clone;
}

// Takes a new copy of the players, empties the container and clones one row per shown entry,
// followed by the bans for the host. It runs from Show, from the players-changed event and after
// an unban or a removal, so it must not depend on rows of an earlier build.
void MenuGameDialog::RebuildList()
{
    IHlkPlayers* net = IHlkPlayers::Get();
    m_players = net ? net->GetPlayers() : std::vector<HLK_PlayerEntry>();
    engLayout* layout = GetLayout();
    // Kept for the draw listener, the scrolling and the hover, which use these pointers between
    // rebuilds; they are looked up anew each time.
    m_scrollList = FindElement("scroll_list");
    m_container = FindElement("container");
    engLayoutObject* templates = FindElement("templates");
    engLayoutObject* found[5] = {};
    bool complete = m_scrollList && m_container && templates;
    // Stops at the first missing template. The old rows, the ban copy and the scroll range are
    // then left as they were, since the whole block below is skipped.
    for (int i = 0; complete && i < 5; ++i)
        complete = (found[i] = templates->FindByVar(kTemplates[i])) != nullptr;
    if (complete)
    {
        const auto& [player, inactive, ban, titlePlayers, titleBan] = found;
        // Goes from the last child down, asking for the count again on each pass. The layout is
        // told to forget the child and the container lets it go while it is still alive; delete
        // has to stay last.
        while (m_container->GetChildCount() > 0)
        {
            engLayoutObject* child = m_container->GetChild(m_container->GetChildCount() - 1);
            layout->ForgetObject(child, true);
            m_container->RemoveChild(child, false);
            child->Release();
            delete child;
        }
        const float window = m_scrollList->GetSize().y;
        // Running height of the contents, measured from the top of the list. It grows by each
        // placed element and its gaps, and a failed clone adds nothing.
        float y = 0.0f;
        if (const engLayoutObject* title = PlaceClone(titlePlayers, y, window))
            y = title->GetSize().y + 5.0f;
        // Can be true only when net is not null, so the calls through net that depend on it need
        // no check of their own.
        const bool server = net && net->HasServer(true);
        const bool host = IsHostClient();
        for (size_t i = 0; i < m_players.size(); ++i)
        {
            const HLK_PlayerEntry& entry = m_players[i];
            // Inactive players are listed only where the server is present, because their slot
            // name and last visit are asked for under that condition. The loop index keeps
            // counting over skipped entries: with entries 0 and 2 active and 1 skipped, the second
            // row still stores index 2.
            if (!entry.active && !server)
                continue;
            engLayoutObject* row = PlaceClone(entry.active ? player : inactive, y, window);
            if (!row)
                continue;
            y += row->GetSize().y;
            const std::u16string name = !entry.active && server ? net->GetSlotName(entry.storeId) : entry.name;
            SetRowText(row, "name", 1, name);
            SetRowText(row, "level", 1, Utf8ToWideString(std::to_string(entry.level)));
            if (engLayoutObject* colour = row->FindByVar("color"))
            {
                // A colour index outside the table gives white rather than a read past it.
                const PlayerColorTable::Colour c = PlayerColorTable::Get(entry.colour);
                colour->SetColor(Color4i{c.r, c.g, c.b, 255});
            }
            if (entry.host)
                if (auto* bg = dynamic_cast<engLayoutImageHolder*>(row->FindByVar("bg")))
                    bg->SetImage(std::string(), 0);
            if (engLayoutObject* buttons = row->FindByVar("butts"))
            {
                // Stores the position in m_players, not the position among the rows, on the parent
                // of the buttons, where MenuRowIndex looks for it.
                buttons->GetValues().values[kIdx] = engRequestParam(static_cast<int32_t>(i));
                // The host sees the buttons on the other players' rows but not on the host's own,
                // so there is no button to kick or ban oneself.
                buttons->SetVisible(host && !entry.host);
            }
            if (!entry.active)
            {
                const int64_t last = server ? net->GetLastVisit(entry.storeId) : 0;
                // A stored time of 0 counts as no recorded visit and gives an elapsed time of 0,
                // which selects "last_visit_less". Otherwise a visit 7200 seconds before the clock
                // gives "02" in "last_visit_h".
                const int64_t elapsed = last != 0 ? m_clock() - last : 0;
                const LastVisit visit = LastVisitTexts(elapsed);
                SetRowText(row, "last_visit", 1, visit.shown == 0 ? visit.first : std::u16string());
                SetRowText(row, "last_visit", 2, visit.shown == 0 ? visit.second : std::u16string());
                SetRowText(row, "last_visit_h", 1, visit.shown == 1 ? visit.first : std::u16string());
                // Since shown is 0, 1 or 2, one of the three elements is visible and the other two
                // are hidden; the arguments of the unused texts were blanked above.
                ShowRowPart(row, "last_visit", visit.shown == 0);
                ShowRowPart(row, "last_visit_h", visit.shown == 1);
                ShowRowPart(row, "last_visit_less", visit.shown == 2);
            }
        }
        // Cleared even when no ban list is fetched, so a player who is not the host keeps no
        // entries from an earlier build and "reban" finds no row to act on.
        m_bans.clear();
        if (host && server)
            m_bans = net->GetBanList();
        if (!m_bans.empty())
        {
            // The title stands 25 below the last player row and leaves 10 under itself. With y at
            // 200 and a title 30 high, its top is at 225 and the first ban row starts at 265.
            if (const engLayoutObject* title = PlaceClone(titleBan, y + 25.0f, window))
                y += 25.0f + title->GetSize().y + 10.0f;
            for (size_t i = 0; i < m_bans.size(); ++i)
            {
                engLayoutObject* row = PlaceClone(ban, y, window);
                if (!row)
                    continue;
                y += row->GetSize().y;
                SetRowText(row, "name", 1, m_bans[i].name);
                // Here the index refers to m_bans and is kept on the row itself, as the parent
                // read for the "reban" button.
                row->GetValues().values[kIdx] = engRequestParam(static_cast<int32_t>(i));
            }
        }
        // Drops what the building of the rows has queued. It has to come before the scroll request
        // thrown below, which would otherwise be lost with the rest.
        layout->ClearRequests();
        // The height that does not fit: contents of 520 in a window of 400 give 120, while a list
        // that fits gives zero or less and hides the scroll bar.
        m_scrollRange = y - window;
    }
    SetVisible("scroll", m_scrollRange > 0);
    if (m_scrollRange > 0)
        layout->ThrowRequest(engLayoutObject::kRequestCustom, "scroll", engRequestParam(0.0f));
    // Rows known to the previous hint may have been deleted above, so a new hint is made and
    // registered over the present elements.
    MakeHint();
    m_hint->RegisterAll();
    layout->Update(0.0f);
}

// Returns a hash for "options" and "quit", which the caller acts on, and 0 for whatever is dealt
// with here or ignored. The two results are tested first and do not need the hover check that
// guards the remaining buttons.
uint32_t MenuGameDialog::OnRequest(const engRequest& request)
{
    const std::string name = MenuSenderName(request);
    if (IsMenuEvent(request, "unclick") && engLayoutObject::SameText(name, "options"))
        return kOptions;
    if (IsMenuEvent(request, "unclick") && engLayoutObject::SameText(name, "quit"))
        return kQuit;
    float v = 0.0f;
    if (request.id == engLayoutObject::kRequestCustom && engLayoutObject::SameText(name, "scroll") &&
        request.value.ToFloat(v))
    {
        // The value is a fraction of the scroll range: a range of 120 and a value of 0.25 move the
        // container to -30, which shifts the rows up.
        if (m_container)
            m_container->SetPosition(vec2f(0.0f, -m_scrollRange * v));
        GetLayout()->ClearRequests();
    }
    // A button released after the pointer has left it does nothing, which lets the player back out
    // of a kick or a ban.
    if (!IsMenuEvent(request, "unclick") || !request.sender || !request.sender->IsHovered())
        return 0;
    IMenuHost* host = IMenuHost::Get();
    if (engLayoutObject::SameText(name, "net_settings"))
    {
        if (host)
            host->ShowNetSettings(1);
    }
    else if (engLayoutObject::SameText(name, "kick"))
        AskConfirmation("mess_HLK_kick", &MenuGameDialog::OnKickConfirmed, MenuRowIndex(request));
    else if (engLayoutObject::SameText(name, "ban"))
        AskConfirmation("mess_HLK_ban", &MenuGameDialog::OnBanConfirmed, MenuRowIndex(request));
    else if (engLayoutObject::SameText(name, "remove"))
        AskConfirmation("mess_HLK_remove", &MenuGameDialog::OnRemoveConfirmed, MenuRowIndex(request));
    else if (engLayoutObject::SameText(name, "reban"))
    {
        const int32_t row = MenuRowIndex(request);
        IHlkPlayers* net = IHlkPlayers::Get();
        // The index belongs to m_bans, the copy the ban rows were built from. A row of -1 is
        // refused before the cast to an unsigned type.
        if (net && net->HasServer(false) && row >= 0 && static_cast<size_t>(row) < m_bans.size())
        {
            net->Unban(m_bans[static_cast<size_t>(row)].storeId);
            // The rebuild deletes the rows, including the one whose button sent this request, so
            // request.sender must not be used after it.
            RebuildList();
        }
    }
    return 0;
}

// Opens a yes/no question that carries the row index as its value and calls the handler with a
// SimpleVariant when confirmed. Nothing is opened without a client, a host object or a valid row,
// so the -1 of a button without an index ends here.
void MenuGameDialog::AskConfirmation(const char* layout, void (MenuGameDialog::*handler)(SimpleVariant), int32_t row)
{
    IHlkPlayers* net = IHlkPlayers::Get();
    IMenuHost* host = IMenuHost::Get();
    if (!net || !net->HasClient(true) || !host)
        return;
    const std::vector<HLK_PlayerEntry> players = net->GetPlayers();
    if (row < 0 || static_cast<size_t>(row) >= players.size())
        return;
    DelegateYesNoDialog* question = host->ShowYesNo(String(layout));
    if (!question)
        return;
    question->SetOkDelegate(new Container<MenuGameDialog, void(SimpleVariant)>(this, handler));
    question->SetValue(SimpleVariant(row));
    if (auto* text = dynamic_cast<engLayoutText*>(question->FindElement("text")))
        text->SetArgument(1, players[static_cast<size_t>(row)].name);
}

namespace
{
// The store id of the client's player at the row when the row is still in the list; 0 otherwise.
bool MenuPlayerAt(const IHlkPlayers& net, const SimpleVariant& value, uint64_t& storeId)
{
    // storeId is written only on success. On a row outside the list the function returns false and
    // the caller's value stays as it was.
    const int32_t row = value.AsInt(-1);
    const std::vector<HLK_PlayerEntry> players = net.GetPlayers();
    if (row < 0 || static_cast<size_t>(row) >= players.size())
        return false;
    storeId = players[static_cast<size_t>(row)].storeId;
    return true;
}
} // namespace

void MenuGameDialog::OnKickConfirmed(SimpleVariant value)
{
    IHlkPlayers* net = IHlkPlayers::Get();
    uint64_t id = 0;
    // The tests run left to right, so the id is looked up only after net and its server are known
    // to be there.
    if (net && net->HasServer(false) && MenuPlayerAt(*net, value, id))
        net->Kick(id);
}

void MenuGameDialog::OnBanConfirmed(SimpleVariant value)
{
    IHlkPlayers* net = IHlkPlayers::Get();
    uint64_t id = 0;
    if (!net || !net->HasServer(false) || !MenuPlayerAt(*net, value, id))
        return;
    // Both calls use the id found beforehand. Looking the row up again after the kick could name
    // another player, as the list may have changed by then.
    net->Kick(id);
    net->Ban(id);
}

void MenuGameDialog::OnRemoveConfirmed(SimpleVariant value)
{
    IHlkPlayers* net = IHlkPlayers::Get();
    uint64_t id = 0;
    if (!net || !net->HasServer(true) || !net->HasClient(true) || !MenuPlayerAt(*net, value, id))
        return;
    net->RemovePlayer(id);
    RebuildList();
}

uint32_t MenuGameDialog::Update(float dt)
{
    if (m_hint)
        m_hint->Update(dt);
    return Dialog::Update(dt);
}

// The hint sees the pointer without consuming it: the event goes on to Dialog::OnPointer in every
// case.
bool MenuGameDialog::OnPointer(int32_t kind, int32_t x, int32_t y)
{
    if (m_hint)
        m_hint->HandleInput(kind, x, y);
    if (kind == engLayoutObject::kMove)
        HoverRows(x, y);
    return Dialog::OnPointer(kind, x, y);
}

// Enables the buttons of the row under the pointer and disables those of the others, for the host
// only. The checked state of "bg" remembers the last hover, so rows that have not changed are left
// alone and a still pointer costs no layout update.
void MenuGameDialog::HoverRows(int32_t x, int32_t y)
{
    if (!m_container || !IsHostClient())
        return;
    bool changed = false;
    for (int i = 0; i < m_container->GetChildCount(); ++i)
    {
        engLayoutObject* row = m_container->GetChild(i);
        // Elements whose "bg" is missing or not a button have no hover state and are skipped.
        auto* bg = dynamic_cast<engLayoutButton*>(row->FindByVar("bg"));
        if (!bg)
            continue;
        const bool hovered = bg->GetBounds().Contains(x, y);
        if (hovered == bg->IsChecked())
            continue;
        for (const char* var : {"warning", "kick", "ban", "reban"})
            if (engLayoutObject* element = row->FindByVar(var))
                element->SetEnabled(hovered);
        bg->SetChecked(hovered);
        changed = true;
    }
    if (changed)
    {
        // Requests queued up to this point, those raised by the state changes included, are
        // discarded, and the update with zero time applies the new look without advancing
        // animations.
        GetLayout()->ClearRequests();
        GetLayout()->Update(0.0f);
    }
}

void MenuGameDialog::Realign()
{
    engLayout* layout = GetLayout();
    const vec2i screen = engGetScreenSize();
    const vec2f size = layout->GetSize();
    const vec2f scale = layout->GetScale();
    // Half the screen, in whole pixels, less the rounded half of the scaled layout: a screen 1921
    // wide and a layout of 800 at scale 1 give 960 - 400 = 560.
    const float x = static_cast<float>(screen.x / 2) - std::floor(size.x * scale.x / 2 + 0.5f);
    const float y = static_cast<float>(screen.y / 2) - std::floor(size.y * scale.y / 2 + 0.5f);
    layout->SetPosition(vec2f(x, y));
    const engLayoutObject* first = layout->GetRoot();
    // A layout without a root is centred but gets no slide, since the starting point is taken from
    // the root's width.
    if (!first)
        return;
    engLayoutAnimation animation;
    engLayoutAnimation::Value* move = animation.AddTrack(engLayoutAnimation::kPos, "SineOut");
    move->SetBegin(vec2f(-first->GetSize().x, y));
    move->SetEnd(vec2f(0.0f, y));
    move->SetDelay(0.0f);
    move->SetTime(0.2f);
    layout->AddAnimation(animation, false, static_cast<engLayoutObject*>(layout));
}

void MenuGameDialog::RefreshLayout()
{
    // Show fills the texts or rows again after the base has refreshed the layout; being the full
    // Show, it also repeats the slide and the sound.
    Dialog::RefreshLayout();
    Show();
}
