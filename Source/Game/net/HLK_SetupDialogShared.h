// The names, key codes and small helpers that the host/join window's pages share.
#pragma once

#include "Source/Game/net/HLK_HostSlots.h"
#include "Source/Game/net/HLK_SetupDialog.h"
#include "core/HashString.h"
#include "core/XmlLoader.h"
#include "framework/layout/engLayoutButton.h"
#include "framework/layout/engLayoutObject.h"

#include <tinyxml.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace hlk_setup
{
constexpr int32_t kKeyReturn = 13;
constexpr int32_t kKeyEscape = 27;
constexpr int32_t kKeyPageUp = 33;
constexpr int32_t kKeyPageDown = 34;
constexpr int32_t kKeyUp = 38;
constexpr int32_t kKeyDown = 40;
constexpr const char* kChangeEvent = "OnHostChange";
constexpr const char* kRefreshEvent = "RefreshHost";
constexpr const char* kSortHeaders[] = {"name_sort", "type_sort", "pass_sort", "players_sort", "ping_sort"};
constexpr const char* kDifficulties[] = {"VeryEasy", "Easy", "Normal", "Hard", "VeryHard", "Nightmare"};
// UpdateHostControls locks exactly these during a running game, so a selector added to the host
// page must be listed here too or it stays changeable.
constexpr const char* kSlotSelectors[] = {
    "game_type",  "planets", "sizes",     "tech_mode", "max_players",        "max_dwarfs", "respawn_time",
    "mana_count", "weather", "difficult", "mana_nerf", "personal_res_count", "wave_freq"};

inline uint32_t Hash(const char* name) { return HashString(name).Hash(); }

// A null object matches no name, so a lookup result can be passed without a check.
inline bool Named(const engLayoutObject* object, std::string_view name)
{
    return object && engLayoutObject::SameText(object->GetVar(), name);
}

// Each item shows its number as text and keeps it as the value; the tag stays empty. A negative
// number wraps to unsigned and returns intact through the cast in OnHostChange.
inline std::vector<UIItem> Numbers(const std::vector<int32_t>& values)
{
    std::vector<UIItem> items;
    items.reserve(values.size());
    for (int32_t value : values)
        items.push_back(UIItem{static_cast<uint32_t>(value), std::to_string(value), std::string()});
    return items;
}

// Steps(5, 20, 5) gives 5, 10, 15, 20, while Steps(0, 10, 4) stops at 8. The step must be
// positive, or the loop does not end normally; a start above the end gives an empty list.
inline std::vector<int32_t> Steps(int32_t from, int32_t to, int32_t step)
{
    std::vector<int32_t> values;
    for (int32_t v = from; v <= to; v += step)
        values.push_back(v);
    return values;
}

// Null and objects that are not buttons are ignored, because the cast yields null for both.
inline void SetPressed(engLayoutObject* object, bool pressed)
{
    if (auto* button = dynamic_cast<engLayoutButton*>(object))
        button->SetChecked(pressed);
}

// Stores the lowest byte first whatever the machine's byte order: 258 becomes 2, 1, 0, 0. Four
// bytes are written, so the position may be at most 8.
inline void PutInt(std::array<uint8_t, 12>& bytes, size_t at, int32_t value)
{
    const auto u = static_cast<uint32_t>(value);
    for (size_t i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(u >> (8 * i));
}

// Reads the sizes from the loaded templates, taking each child's tag as the size name. A missing
// loader, root or list gives an empty result, and missing attributes become empty strings, since a
// std::string cannot be made from null.
inline std::vector<HLK_HostSlots::SizeChoice> DataSizes()
{
    std::vector<HLK_HostSlots::SizeChoice> sizes;
    XmlLoader* loader = XmlLoader::Instance();
    const TiXmlElement* root = loader ? loader->templates.RootElement() : nullptr;
    const TiXmlElement* list = root ? root->FirstChildElement("sizes") : nullptr;
    for (const TiXmlElement* child = list ? list->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement())
    {
        HLK_HostSlots::SizeChoice size;
        size.name = child->Value();
        const char* local = child->Attribute("local");
        const char* include = child->Attribute("include");
        const char* exclude = child->Attribute("exclude");
        const char* ios = child->Attribute("ios");
        size.local = local ? local : "";
        size.include = include ? include : "";
        size.exclude = exclude ? exclude : "";
        size.ios = ios && engLayoutObject::SameText(ios, "true");
        sizes.push_back(std::move(size));
    }
    return sizes;
}
} // namespace hlk_setup
