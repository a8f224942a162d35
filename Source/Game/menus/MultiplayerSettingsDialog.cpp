// The settings of a biome expedition.
#include "Source/Game/menus/MultiplayerSettingsDialog.h"

#include "Source/Game/hud/IHudHost.h"
#include "Source/Game/net/GameModes.h"
#include "Source/Game/saves/Profile.h"
#include "framework/engDraw.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutObject.h"
#include "framework/layout/engRequest.h"

#include <string>
#include <string_view>

namespace
{
constexpr int32_t kPointerRelease = 1;
constexpr int32_t kPointerPress = 4;
constexpr int32_t kPointerMove = 12;

// Matches on the name or the var, so an element whose name was numbered on loading is still found
// by its var. A null object matches nothing.
bool Named(const engLayoutObject* object, const char* name)
{
    return object &&
           (engLayoutObject::SameText(object->GetName(), name) || engLayoutObject::SameText(object->GetVar(), name));
}

// The object's name, or its var, is exactly the text (case counts). A loaded layout numbers
// repeated names ("dis", "dis1", ...) and leaves the var as written.
bool NamedExactly(const engLayoutObject* object, std::string_view name)
{
    return object && (std::string_view(object->GetName()) == name || object->GetVar() == name);
}

// The checkbox of the name holds the point.
bool Hits(engLayoutObject* box, int32_t x, int32_t y) { return box && box->ContainsPoint(vec2i(x, y)); }

// Tiles and disable buttons carry their place as an integer in their request value. Anything else
// gives -1, which ToggleTile and IndexOf reject. The object must not be null.
int32_t RequestValue(const engLayoutObject* object)
{
    const engRequestParam& value = object->GetValues().value;
    return value.GetKind() == engRequestParam::kInt ? value.GetInt() : -1;
}
} // namespace

MultiplayerSettingsDialog::MultiplayerSettingsDialog() : Dialog(String("ui_multiplayer")) {}

bool MultiplayerSettingsDialog::GetOption(size_t index) const
{
    switch (index)
    {
    case kOptionPvp: return m_pvp;
    case kOptionCoop: return m_coop;
    case kOptionInvite: return m_invite;
    default: return false;
    }
}

// Changes only this window's member, not the saved choices or the checkboxes. Show overwrites pvp
// and coop from the saved choices, so of values set before it only the invite option survives. An
// unknown index is ignored.
void MultiplayerSettingsDialog::SetOption(size_t index, bool on)
{
    switch (index)
    {
    case kOptionPvp: m_pvp = on; break;
    case kOptionCoop: m_coop = on; break;
    case kOptionInvite: m_invite = on; break;
    default: break;
    }
}

// Loads the saved choices into the members before ApplyCheckboxes sends them to the layout.
// Without a profile the static values are used, which hold the last ticks made during this run.
void MultiplayerSettingsDialog::Show()
{
    // The player profile keeps the last two choices between runs.
    if (const Profile* profile = Profile::InstanceIfExists())
    {
        s_savedCoop = profile->GetCoopChoice();
        s_savedPvp = profile->GetPvpChoice();
    }
    m_coop = s_savedCoop;
    m_pvp = s_savedPvp;
    Dialog::Show();
    BuildModeList();
    ApplyCheckboxes();
    if (engLayoutObject* black = FindElement("black_screen"))
    {
        const vec2i screen = engGetScreenSize();
        black->SetSize(static_cast<float>(screen.x), static_cast<float>(screen.y));
    }
    if (IHudHost* host = IHudHost::Get())
        host->ShowTutorial("pvp_or_coop");
}

// The children of "example" serve twice: their positions become the slots, and each is the
// template for the modes with its icon index. The tiles are clones placed in "items". If either
// element is missing nothing is built, and OnPointer then skips all dragging.
void MultiplayerSettingsDialog::BuildModeList()
{
    m_example = FindElement("example");
    m_items = FindElement("items");
    if (!m_example || !m_items)
        return;
    m_slots.clear();
    m_tiles.clear();
    for (int i = 0; i < m_example->GetChildCount(); ++i)
        m_slots.push_back(m_example->GetChild(i)->GetPosition());
    const std::vector<GameMode>& modes = GameModes::GetModes();
    const std::vector<int32_t>& order = GameModes::GetOrder();
    for (size_t i = 0; i < order.size(); ++i)
    {
        // An order entry that points outside the mode list is passed over without leaving a gap.
        if (order[i] < 0 || static_cast<size_t>(order[i]) >= modes.size())
            continue;
        const GameMode& mode = modes[static_cast<size_t>(order[i])];
        // The template of the mode's icon; a mode whose icon has no template shows no tile.
        if (mode.iconIndex < 0 || mode.iconIndex >= m_example->GetChildCount() || m_tiles.size() >= m_slots.size())
            continue;
        engLayoutObject* tile = m_example->GetChild(mode.iconIndex)->Clone();
        if (!tile)
            continue;
        // The place counts the tiles made, not the order entries read. With four modes and the
        // order 2, 9, 0, the 9 is skipped and modes 2 and 0 get places 0 and 1. IndexOf needs this
        // number to match the position in m_tiles.
        const int32_t index = static_cast<int32_t>(m_tiles.size());
        tile->GetValues().value = engRequestParam(index);
        m_items->AddChild(tile, false, true);
        tile->Init();
        tile->SetPosition(m_slots[static_cast<size_t>(index)]);
        tile->SetVisible(true);
        // The tile's enabled state holds the mode's flag while the window is open; ToggleTile
        // flips it and Update copies it back.
        tile->SetEnabled(mode.enabled);
        m_tiles.push_back({order[i], tile});
    }
    // Each disable button names its tile by its place.
    if (engLayoutObject* buttons = FindElement("dis_buttons"))
        for (int i = 0; i < buttons->GetChildCount(); ++i)
            buttons->GetChild(i)->GetValues().value = engRequestParam(static_cast<int32_t>(i));
}

// The requests are left in the queue, unlike the mod manager's refills. Should one come back to
// OnRequest with its value, it stores what the members already hold.
void MultiplayerSettingsDialog::ApplyCheckboxes()
{
    engLayout* layout = GetLayout();
    if (!layout)
        return;
    layout->ThrowRequest(engLayoutObject::kRequestCustom, "pvp", engRequestParam(m_pvp));
    layout->ThrowRequest(engLayoutObject::kRequestCustom, "coop", engRequestParam(m_coop));
    layout->ThrowRequest(engLayoutObject::kRequestCustom, "invite_friend", engRequestParam(m_invite));
}

uint32_t MultiplayerSettingsDialog::OnRequest(const engRequest& request)
{
    bool checked = false;
    if (request.id == engLayoutObject::kRequestCustom && request.sender &&
        request.value.GetKind() == engRequestParam::kBool && request.value.ToBool(checked))
    {
        // The pvp and coop ticks go to the member and to the static copy, so the next window
        // starts with them. The invite tick stays in this window only.
        if (Named(request.sender, "coop"))
            m_coop = s_savedCoop = checked;
        else if (Named(request.sender, "pvp"))
            m_pvp = s_savedPvp = checked;
        else if (Named(request.sender, "invite_friend"))
            m_invite = checked;
        if (Profile* profile = Profile::InstanceIfExists())
            profile->SetChoices(s_savedCoop, s_savedPvp);
    }
    std::string event;
    if (request.id == engLayoutObject::kRequestEvent && request.sender && request.value.ToString(event) &&
        engLayoutObject::SameText(event, "unclick") && IsDisableButton(request.sender))
        ToggleTile(RequestValue(request.sender));
    return Dialog::OnRequest(request);
}

// The index is a place, not a mode: after a reorder the same button acts on whichever tile now
// stands there. A disabled tile can always be switched on, while an enabled one needs a second
// enabled tile before it can go off. The mode's own flag follows later, in Update.
void MultiplayerSettingsDialog::ToggleTile(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_tiles.size())
        return;
    engLayoutObject* tile = m_tiles[static_cast<size_t>(index)].object;
    int32_t enabled = 0;
    for (const Tile& other : m_tiles)
        enabled += other.object->IsEnabled() ? 1 : 0;
    // The last enabled mode stays enabled.
    if (tile->IsEnabled() && enabled <= 1)
        return;
    tile->SetEnabled(!tile->IsEnabled());
    m_changed = true;
}

bool MultiplayerSettingsDialog::IsDisableButton(const engLayoutObject* object) const
{
    // The layout names each button "dis"; a loaded layout keeps names unique, so the buttons of
    // "dis_buttons" count by their var or their group as well.
    if (!object)
        return false;
    if (Named(object, "dis"))
        return true;
    const engLayoutObject* buttons = FindElement("dis_buttons");
    return buttons && buttons->IndexOfChild(object) >= 0;
}

// The stored number is only believed if the tile at that place is this very object. Disable
// buttons carry the same numbers, and a number not renewed after a move would name another tile.
// Null or a mismatch gives -1.
int32_t MultiplayerSettingsDialog::IndexOf(const engLayoutObject* tile) const
{
    const int32_t index = tile ? RequestValue(tile) : -1;
    return index >= 0 && static_cast<size_t>(index) < m_tiles.size() &&
                   m_tiles[static_cast<size_t>(index)].object == tile
               ? index
               : -1;
}

// A press picks a tile up, moves carry it and the release drops it into its slot. Returning true
// for a press on the only ticked box keeps it from the base, so the box cannot be cleared; with
// pvp alone ticked, a press on "coop" still goes through. Everything else is passed on to the base
// as well.
bool MultiplayerSettingsDialog::OnPointer(int32_t kind, int32_t x, int32_t y)
{
    if (m_example && m_items)
    {
        if (kind == kPointerPress && !m_dragged)
        {
            // One kind of match always stays ticked.
            if ((m_pvp && !m_coop && Hits(FindElement("pvp"), x, y)) ||
                (m_coop && !m_pvp && Hits(FindElement("coop"), x, y)))
                return true;
            engLayoutObject* pressed = nullptr;
            // The first tile in the current order that holds the point is taken.
            for (const Tile& tile : m_tiles)
                if (tile.object->ContainsPoint(vec2i(x, y)))
                {
                    pressed = tile.object;
                    break;
                }
            // A press on a disable button is the button's, not a drag: the buttons of the group
            // named exactly "dis" count here.
            bool onButton = false;
            if (engLayoutObject* buttons = FindElement("dis_buttons"); pressed && buttons)
                for (int i = 0; i < buttons->GetChildCount() && !onButton; ++i)
                    onButton =
                        NamedExactly(buttons->GetChild(i), "dis") && buttons->GetChild(i)->ContainsPoint(vec2i(x, y));
            if (pressed && !onButton)
            {
                m_dragged = pressed;
                m_dragged->SetScale(kDraggedScale);
                // Hidden from the normal pass while it is dragged, since Draw paints it separately
                // on top.
                m_dragged->SetVisible(false);
            }
        }
        else if (kind == kPointerMove && m_dragged)
        {
            m_dragged->SetWorldPosition(vec2f(static_cast<float>(x), static_cast<float>(y)));
            ReorderDragged(vec2i(x, y));
        }
        else if (kind == kPointerRelease && m_dragged)
        {
            // The place is looked up only now because moves may have changed it since the press.
            // There are never more tiles than slots, so a valid place is also a valid slot.
            const int32_t index = IndexOf(m_dragged);
            if (index >= 0)
            {
                m_dragged->SetScale(1.0f);
                m_dragged->SetPosition(m_slots[static_cast<size_t>(index)]);
                m_dragged->SetVisible(true);
            }
            m_dragged = nullptr;
        }
    }
    return Dialog::OnPointer(kind, x, y);
}

// Works on the list only; the other tiles slide to their new slots in the next write-back of
// Update. The hit test uses the templates in "example", whose index equals the slot index.
void MultiplayerSettingsDialog::ReorderDragged(const vec2i& at)
{
    const int32_t from = IndexOf(m_dragged);
    if (from < 0)
        return;
    int32_t to = -1;
    for (int i = 0; i < m_example->GetChildCount(); ++i)
        if (m_example->GetChild(i)->ContainsPoint(at))
        {
            to = i;
            break;
        }
    if (to == from)
        return;
    const Tile moved = m_tiles[static_cast<size_t>(from)];
    // The target counts after the removal. Moving A of A B C D to slot 2 leaves B C D and then
    // gives B C A D. A point outside the slots, or a slot beyond the tiles, puts the tile at the
    // end: with three tiles, slot 4 exceeds the two that remain.
    m_tiles.erase(m_tiles.begin() + from);
    if (to >= 0 && static_cast<size_t>(to) <= m_tiles.size())
        m_tiles.insert(m_tiles.begin() + to, moved);
    else
        m_tiles.push_back(moved);
    // All places are numbered again, as both the moved tile and those it passed have shifted.
    for (size_t i = 0; i < m_tiles.size(); ++i)
        m_tiles[i].object->GetValues().value = engRequestParam(static_cast<int32_t>(i));
    m_changed = true;
}

uint32_t MultiplayerSettingsDialog::Update(float dt)
{
    // The timer keeps falling while nothing changes, so the first change after a pause is written
    // on the next update. A change 0.05 s later waits for the rest of the 0.2 s, and several
    // changes in that time are written together.
    m_changeTimer -= dt;
    if (m_changeTimer <= 0.0f && m_changed)
    {
        m_changed = false;
        m_changeTimer = kWriteBackSeconds;
        // The dragged tile stays at the pointer; OnPointer puts it into its slot on release.
        for (size_t i = 0; i < m_tiles.size() && i < m_slots.size(); ++i)
            if (m_tiles[i].object != m_dragged)
                m_tiles[i].object->SetPosition(m_slots[i]);
        RefreshLayout();
        std::vector<int32_t>& order = GameModes::GetOrder();
        std::vector<GameMode>& modes = GameModes::GetModes();
        // Written only when every order entry has a tile. If one was skipped while building, the
        // places no longer line up with the order, and neither the order nor the enabled flags are
        // touched.
        if (!m_tiles.empty() && m_tiles.size() == order.size())
            for (size_t i = 0; i < m_tiles.size(); ++i)
            {
                order[i] = m_tiles[i].mode;
                if (m_tiles[i].mode >= 0 && static_cast<size_t>(m_tiles[i].mode) < modes.size())
                    modes[static_cast<size_t>(m_tiles[i].mode)].enabled = m_tiles[i].object->IsEnabled();
            }
    }
    return Dialog::Update(dt);
}

void MultiplayerSettingsDialog::Draw()
{
    Dialog::Draw();
    // The dragged tile is drawn above everything else.
    if (m_dragged)
    {
        // Visible for this one call only. Hidden again, it stays out of the next base pass, which
        // would draw it among the other elements.
        m_dragged->SetVisible(true);
        m_dragged->Draw();
        m_dragged->SetVisible(false);
    }
}
