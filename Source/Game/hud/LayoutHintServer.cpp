// The server list's row tooltip.
#include "Source/Game/hud/LayoutHintServer.h"

#include "Source/Game/world/PlanetTypes.h"
#include "Tarnex/portable/Portable.h"
#include "core/HashString.h"
#include "framework/engLocal.h"
#include "framework/layout/engLayoutObject.h"

#include <iterator>

namespace
{
// The text every server hint is shown with: its texts go to the hint element's children.
constexpr const char16_t* kNoText = u"No Text";
// Record::techTree indexes this table directly, so the order of the keys is part of the data's
// meaning. The same holds for kDifficulties and Record::difficulty.
constexpr const char* kTechTrees[] = {"TechVoduvTree", "TechSandbox", "TechTree", "OpenedTechTree"};
constexpr const char* kDifficulties[] = {"VeryEasy", "Easy", "Normal", "Hard", "VeryHard", "Nightmare"};
constexpr int32_t kRequestSecondValue = engLayoutObject::kRequestCustom + 1;

void SendText(engLayoutObject* object, int32_t kind, const std::u16string& text)
{
    if (object)
        object->DeliverRequest(nullptr, kind, engRequestParam(text));
}

// N is taken from the array itself, so the range check follows the table when keys are added. An
// index outside it, such as 6 for the six difficulties, gives an empty text.
template <size_t N>
std::u16string LocalizedEntry(const char* const (&keys)[N], int32_t index)
{
    return index >= 0 && index < static_cast<int32_t>(N) ? Localize(keys[index]) : std::u16string();
}

// The zero is put in front whatever the value is, so callers must ask for it only below ten.
std::u16string TwoDigits(int32_t value, bool padded)
{
    const std::string text = (padded ? "0" : "") + std::to_string(value);
    return Utf8ToWideString(text);
}

std::u16string WorldTypeText(const std::string& worldType)
{
    std::u16string text;
    // The planet name is hashed to find its id, the id gives the name that serves as string key,
    // and that key is localised. A missing planet table, an empty name or the NOT_FOUND text all
    // end as "---".
    if (const PlanetTypes* planets = PlanetTypes::Instance())
    {
        const int32_t id = planets->FindIdByName(HashString(worldType.c_str()).Hash());
        const String name = planets->GetNameById(id);
        if (!name.empty())
            text = Localize(name.c_str());
    }
    return text.empty() || text == u"NOT_FOUND" ? std::u16string(u"---") : text;
}
} // namespace

void LayoutHintServer::SetServer(engLayoutObject* object, const Record& record)
{
    if (!object)
        return;
    // The record is copied, so later changes to the caller's record show only after another
    // SetServer.
    m_servers[object] = record;
    m_registry[object].text = kNoText;
    if (IsShown() && m_current == object)
        Show(object);
}

const LayoutHintServer::Record* LayoutHintServer::FindServer(engLayoutObject* object) const
{
    const auto it = m_servers.find(object);
    return it == m_servers.end() ? nullptr : &it->second;
}

void LayoutHintServer::HandleInput(int32_t kind, int32_t x, int32_t y)
{
    const bool move = kind == engLayoutObject::kMove || kind == engLayoutObject::kDrag;
    // While the hint is still waiting, moves within its row stop here and don't reach the base
    // class. The row must still be visible, because a hidden one keeps its bounds and would go on
    // swallowing moves meant for what is now on screen.
    if (move && !IsShown() && m_current && m_current->IsVisibleInTree() && m_current->GetBounds().Contains(x, y))
        return;
    engLayoutHint::HandleInput(kind, x, y);
}

// 35999 seconds is 9:59:59, the last moment with a one-digit hour: it gives "09", and 36000 gives
// "10". Hours don't wrap into days, so 360000 gives "100".
std::u16string LayoutHintServer::HoursText(int32_t seconds) { return TwoDigits(seconds / 3600, seconds <= 35999); }

std::u16string LayoutHintServer::MinutesText(int32_t seconds)
{
    // The remainder drops the full hours: 3725 leaves 125, which is 2 minutes and becomes "02".
    // Padding ends after 599, the last second of the ninth minute.
    return TwoDigits((seconds % 3600) / 60, seconds % 3600 <= 599);
}

void LayoutHintServer::OnShow(engLayoutObject* object)
{
    const Record* record = FindServer(object);
    // A row without a record leaves the children as they were.
    if (!record || !m_hintObject)
        return;
    const int32_t kind = engLayoutObject::kRequestCustom;
    SendText(m_hintObject->FindByVar("owner"), kind, Utf8ToWideString(record->ownerName));
    SendText(m_hintObject->FindByVar("world_type"), kind, WorldTypeText(record->worldType));
    SendText(m_hintObject->FindByVar("tech_tree"), kind, LocalizedEntry(kTechTrees, record->techTree));
    SendText(m_hintObject->FindByVar("difficulty"), kind, LocalizedEntry(kDifficulties, record->difficulty));
    if (engLayoutObject* time = m_hintObject->FindByVar("game_time"))
    {
        // One widget takes both numbers, told apart by the request kind: the minutes go in as its
        // second value, the hours as its first.
        SendText(time, kRequestSecondValue, MinutesText(record->time));
        SendText(time, kind, HoursText(record->time));
    }
}
