/*
 * Fills the end-of-game table from a copy of the statistics and reacts to its buttons. Show sets
 * the banner, sorts the lines by single counters to decide the achievements, then sorts them by
 * score and clones one layout row per line. It also starts three timers that call back into
 * ShowMedal, which finds its row by position in the list, so the order of the rows is what links a
 * medal to a player. The timers hold a plain pointer to the dialog, and the destructor therefore
 * removes them.
 */
#include "Source/Game/net/HLK_EndStatistic.h"

#include "Source/Game/hud/IScreenStateHolder.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Tarnex/portable/Portable.h"
#include "core/GlobalEvents.h"
#include "core/HashString.h"
#include "framework/engDraw.h"
#include "framework/engTimer.h"
#include "framework/engTimerManager.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutObject.h"
#include "framework/layout/engRequest.h"

#include <algorithm>

namespace
{
constexpr int32_t kCollectorAchievement = 70;
constexpr int32_t kDefenderAchievement = 71;

// A one-shot timer that shows one medal of its dialog.
class MedalTimer : public engTimer
{
public:
    // The timer is known to the manager by the hash of the medal's name, the same key the
    // destructor uses to remove it.
    MedalTimer(const char* name, HLK_EndStatistic* dialog, int32_t kind)
        : engTimer(HashString(name)), m_dialog(dialog), m_kind(kind)
    {
    }
    void OnTimer() override { m_dialog->ShowMedal(m_kind); }

private:
    // Not owned; valid because the dialog removes its timers before it goes.
    HLK_EndStatistic* m_dialog;
    int32_t m_kind;
};

// Sorts from highest to lowest by the given member. Lines with equal values come in no fixed
// order.
template <typename Field>
void SortBy(std::vector<HLK_EndStatistic::PlayerStatistic>& lines, Field field)
{
    std::sort(lines.begin(), lines.end(), [field](const auto& a, const auto& b) { return a.*field > b.*field; });
}

// Sends nothing when the row lacks an element of that name, so a layout may leave out a column or
// a medal.
void SendTo(engLayoutObject* row, int32_t kind, const char* name, const engRequestParam& value)
{
    if (row && row->FindByVar(name))
        row->ThrowRequest(kind, name, value);
}
} // namespace

HLK_EndStatistic::HLK_EndStatistic(const StatisticData& data)
    : Dialog(String(kLayout), true, false), m_victory(data.result), m_lines(data.rows)
{
}

HLK_EndStatistic::~HLK_EndStatistic()
{
    // A dialog closed within the first three seconds still has timers waiting, and they would call
    // ShowMedal on a destroyed object.
    for (const char* medal : kMedals)
        engTimerManager::Instance()->Remove(HashString(medal));
}

std::u16string HLK_EndStatistic::RowName(const std::string& name)
{
    // A name of nothing but spaces has no first character and becomes empty. Otherwise both ends
    // are cut: two spaces, "Bo" and a space give first 2, last 3 and length 2.
    const size_t first = name.find_first_not_of(' ');
    const std::string trimmed =
        first == std::string::npos ? std::string() : name.substr(first, name.find_last_not_of(' ') - first + 1);
    // The cut comes after the conversion, so it counts UTF-16 units and not bytes: a Cyrillic name
    // of two bytes a letter keeps 20 letters, not 10.
    std::u16string wide = Utf8ToWideString(trimmed);
    if (wide.size() > kNameCharacters)
        wide.resize(kNameCharacters);
    return wide;
}

void HLK_EndStatistic::Show()
{
    Dialog::Show();
    if (engLayoutObject* black = FindElement("black_screen"))
    {
        const vec2i screen = engGetScreenSize();
        black->SetSize(vec2f(static_cast<float>(screen.x), static_cast<float>(screen.y)));
    }
    if (FindElement("victory"))
        GetLayout()->ThrowRequest(engLayoutObject::kRequestVisible, "victory", engRequestParam(m_victory));
    if (FindElement("defeat"))
        GetLayout()->ThrowRequest(engLayoutObject::kRequestVisible, "defeat", engRequestParam(!m_victory));
    const int32_t local = NetworkHelper::GetLocalPlayerIndex();
    // The lines must not be empty, since front() is read below.
    if (m_victory && !m_lines.empty())
    {
        SortBy(m_lines, &PlayerStatistic::total6);
        // The leader must have more than zero, or a game in which nobody collected anything would
        // still name one.
        if (m_lines.front().total6 > 0 && m_lines.front().slot == local)
            StoreAchievements::SetAchievement(kCollectorAchievement, "ACH_CHIEF_COLLECTOR", false);
        SortBy(m_lines, &PlayerStatistic::total2);
        if (m_lines.front().total2 > 0 && m_lines.front().slot == local)
            StoreAchievements::SetAchievement(kDefenderAchievement, "ACH_CHIEF_DEFENDER", false);
    }
    // This sort has to be the last one: the rows are added in this order and ShowMedal takes the
    // position for the rank.
    SortBy(m_lines, &PlayerStatistic::score);
    engLayoutObject* list = FindElement("list");
    engLayoutObject* templ = FindElement("item_template");
    if (!list || !templ)
        return;
    for (int32_t kind = 0; kind < 3; ++kind)
    {
        auto* timer = new MedalTimer(kMedals[kind], this, kind);
        // One shot each, after 1, 2 and 3 seconds for gold, silver and bronze. All three start
        // even with fewer players; ShowMedal ignores a rank that has no row.
        engTimerManager::Instance()->StartTimer(timer, static_cast<float>(kind + 1), 1, true);
    }
    const float listHeight = list->GetSize().y;
    float y = 0.0f;
    for (const PlayerStatistic& line : m_lines)
    {
        engLayoutObject* row = templ->Clone();
        if (!row)
            break;
        row->SetVisible(true);
        const float h = row->GetSize().y;
        // Positions are measured between centres: in a list 300 high with rows of 40, the first
        // row sits at 20 - 150 = -130 and the second at -90.
        row->SetPosition(vec2f(0.0f, y + h / 2 - listHeight / 2));
        y += h;
        list->AddChild(row, false, false);
        // Every clone starts with its medals hidden, whatever the template shows.
        for (const char* medal : kMedals)
            SendTo(row, engLayoutObject::kRequestVisible, medal, engRequestParam(false));
        SendTo(row, engLayoutObject::kRequestCustom, "name", engRequestParam(RowName(line.name)));
        SendTo(row, engLayoutObject::kRequestCustom, "kills", engRequestParam(line.total2));
        SendTo(row, engLayoutObject::kRequestCustom, "deaths", engRequestParam(line.total0));
        SendTo(row, engLayoutObject::kRequestCustom, "res_count", engRequestParam(line.total6));
        SendTo(row, engLayoutObject::kRequestCustom, "voduv", engRequestParam(line.total3));
        SendTo(row, engLayoutObject::kRequestCustom, "score", engRequestParam(line.score));
    }
    RefreshLayout();
}

void HLK_EndStatistic::ShowMedal(int32_t kind)
{
    engLayoutObject* list = FindElement("list");
    // Fewer than three players leave some ranks without a row, and the layout may have no list at
    // all.
    if (!list || kind < 0 || kind > 2 || kind >= list->GetChildCount())
        return;
    engLayoutObject* row = list->GetChild(kind);
    SendTo(row, engLayoutObject::kRequestVisible, kMedals[kind], engRequestParam(true));
    SendTo(row, engLayoutObject::kRequestCustom, kMedals[kind], engRequestParam(true));
    RefreshLayout();
}

uint32_t HLK_EndStatistic::OnRequest(const engRequest& request)
{
    // Only a click counts: a press released over the button. Its other events (the "init" of a
    // loaded layout, the press) would close the table before it is seen.
    const engLayoutObject* sender = request.sender;
    std::string event;
    if (request.id != engLayoutObject::kRequestEvent || !sender || !request.value.ToString(event) ||
        !engLayoutObject::SameText(event, "unclick") || !sender->IsHovered())
        return 0;
    // "continue" only closes the table. "mainmenu" sets the screen state to 0 first, if there is a
    // holder, and then sends the event in either case.
    if (engLayoutObject::SameText(sender->GetVar(), "continue"))
        Close();
    else if (engLayoutObject::SameText(sender->GetVar(), "mainmenu"))
    {
        if (IScreenStateHolder* holder = IScreenStateHolder::Get())
            holder->SetScreenState(0);
        SendGlobalEvent(EventName("Hearthlink_ConnectionFailure"));
    }
    return 0;
}
