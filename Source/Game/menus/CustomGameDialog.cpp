// The custom game set-up: its rows from the data, the size row by world type, the takeover of the
// current custom game's settings and the arrows.
#include "Source/Game/menus/CustomGameDialog.h"

#include "Source/Game/saves/GameSettings.h"
#include "Source/Game/world/LevelConfig.h"
#include "Source/Game/world/PlanetTypes.h"
#include "Tarnex/portable/Portable.h"
#include "core/XmlLoader.h"
#include "core/XmlParam.h"
#include "framework/engLocal.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutText.h"
#include "framework/layout/engRequest.h"

#include <algorithm>

namespace
{
const uint32_t kStart = HashString("start").Hash();

std::string LocalizedUtf8(const std::string& key) { return WideToUtf8String(Localize(key)); }

// The children of the named element of the default level description, in document order.
const TiXmlElement* FirstDefinition(const char* name)
{
    // A missing loader, root or list gives null at its own step, so the loops that start here
    // simply run zero times and their row stays empty.
    const XmlLoader* loader = XmlLoader::InstanceIfExists();
    const TiXmlElement* root = loader ? loader->templates.RootElement() : nullptr;
    const TiXmlElement* list = root ? root->FirstChildElement(name) : nullptr;
    return list ? list->FirstChildElement() : nullptr;
}

// Compares the characters exactly, upper and lower case apart, unlike SameWord.
bool Holds(const qoArray<String>& list, const std::string& word)
{
    return std::any_of(list.begin(), list.end(), [&](const String& entry) { return word == entry.c_str(); });
}

// The first index whose item passes the test; the fallback when none does.
template <class Test>
int32_t FindItem(const std::vector<CustomGameDialog::OptionItem>& items, int32_t fallback, Test test)
{
    for (size_t i = 0; i < items.size(); ++i)
        if (test(items[i]))
            return static_cast<int32_t>(i);
    return fallback;
}

bool SameWord(const std::string& a, const std::string& b)
{
    // The sizes are compared first because std::equal walks b by the length of a. Only the letters
    // A to Z are folded, so "Small" equals "small".
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

std::string KeyText(const HashString& key) { return key.Text().c_str(); }
} // namespace

CustomGameDialog::CustomGameDialog()
    // The window always opens without the show animation.
    : Dialog(String("choose_cusgame"), false, false)
{
    // Both lists follow the order of the Row enum, whose values index m_rows.
    const char* keys[kRowCount] = {"size", "humidity", "world_type", "tech_mode", "game_mode", "difficulty"};
    // Positions in the rows, not values: technology mode 1 is the second item, the tech tree, and
    // difficulty 2 is "Normal". They are set before any items exist, so FillRows must keep its
    // order of items for them to hold.
    const int32_t selections[kRowCount] = {0, 1, 0, 1, 0, 2};
    for (int32_t i = 0; i < kRowCount; ++i)
    {
        m_rows[static_cast<size_t>(i)].key = keys[i];
        m_rows[static_cast<size_t>(i)].selection = selections[i];
    }
}

void CustomGameDialog::Show()
{
    Dialog::Show();
    if (!m_filled)
    {
        // FillRows appends to the rows, so a second run would double their items. Filling once
        // also keeps the player's choices when the window is shown again.
        m_filled = true;
        FillRows();
        TakeOverCurrentGame();
    }
    RefreshRows();
}

void CustomGameDialog::FillRows()
{
    for (const TiXmlElement* e = FirstDefinition("humidity"); e; e = e->NextSiblingElement())
    {
        OptionItem item;
        item.key = HashString(e->Value());
        item.title = LocalizedUtf8(XmlParam::GetString(e, "local", String()).c_str());
        m_rows[kRowHumidity].items.push_back(std::move(item));
    }
    // Types not meant to be shown are left out, so a position in this row is not a position in the
    // type list; TakeOverCurrentGame therefore searches by name.
    for (const PlanetType& planet : PlanetTypes::Instance()->GetTypes())
    {
        if (!planet.show)
            continue;
        OptionItem item;
        item.key = planet.name;
        item.title = LocalizedUtf8(planet.local.c_str());
        item.extra = planet.file.c_str();
        m_rows[kRowWorldType].items.push_back(std::move(item));
    }
    // The world types must be in their row by now, since the sizes are filtered by the chosen one.
    const OptionItem* world = GetChosen(kRowWorldType);
    BuildSizeRow(world ? KeyText(world->key) : std::string());
    // Adds an item known by its number; its key stays empty.
    const auto numeric = [this](int32_t row, int32_t value, const char* key) {
        OptionItem item;
        item.value = value;
        item.title = LocalizedUtf8(key);
        m_rows[static_cast<size_t>(row)].items.push_back(std::move(item));
    };
    // These values start at 1 while the row's positions start at 0: the sandbox is item 0 with
    // value 1. Whoever reads the choice must take the item's value, not the selection.
    numeric(kRowTechMode, kTechSandbox, "TechSandbox");
    numeric(kRowTechMode, kTechTree, "TechTree");
    numeric(kRowGameMode, 0, "GameNormal");
    numeric(kRowGameMode, 1, "GamePermanentDeath");
    const char* difficulties[] = {"VeryEasy", "Easy", "Normal", "Hard", "VeryHard", "Nightmare"};
    // Here value and position are the same number, which TakeOverCurrentGame relies on when it
    // uses the header's difficulty as a position.
    for (int32_t d = 0; d < 6; ++d)
        numeric(kRowDifficulty, d, difficulties[d]);
}

void CustomGameDialog::BuildSizeRow(const std::string& worldType)
{
    OptionRow& sizes = m_rows[kRowSize];
    // Every rebuild goes back to the first size; a caller that wants to keep the old choice has to
    // save it and put it back, as RefreshRows does.
    sizes.selection = 0;
    sizes.items.clear();
    const bool handheld = GameSettings::IsHandheldDevice();
    for (const TiXmlElement* e = FirstDefinition("sizes"); e; e = e->NextSiblingElement())
    {
        // A size is offered only where its "ios" flag equals the kind of device; an element
        // without the flag belongs to devices that are not handheld.
        if (XmlParam::GetBool(e, "ios", false) != handheld)
            continue;
        const qoArray<String> exclude = XmlParam::GetStringList(e, "exclude", ',');
        const qoArray<String> include = XmlParam::GetStringList(e, "include", ',');
        // Exclusion is tested first, so a world type named in both lists does not get the size.
        if (Holds(exclude, "all") || Holds(exclude, worldType))
            continue;
        // An empty include list admits every world type. With include "a,b" the type "c" is
        // skipped.
        if (!include.empty() && !Holds(include, "all") && !Holds(include, worldType))
            continue;
        OptionItem item;
        item.key = HashString(e->Value());
        item.title = LocalizedUtf8(XmlParam::GetString(e, "local", String()).c_str());
        sizes.items.push_back(std::move(item));
    }
}

// Needs filled rows, since it looks for the game's settings among their items. Without a running
// custom game the constructor's choices stay.
void CustomGameDialog::TakeOverCurrentGame()
{
    const LevelConfig* config = LevelConfig::InstanceIfExists();
    const GameSaveHeader* header = config ? config->GetHeader() : nullptr;
    if (!header || header->customWorld != 1)
        return;
    // A header's value outside the row keeps the row's choice: it would index past the row.
    const auto take = [this](int32_t row, int32_t value) {
        OptionRow& r = m_rows[static_cast<size_t>(row)];
        if (value >= 0 && static_cast<size_t>(value) < r.items.size())
            r.selection = value;
    };
    take(kRowDifficulty, header->difficulty);
    take(kRowGameMode, header->secondValue);
    OptionRow& tech = m_rows[kRowTechMode];
    // Searched by value, as positions differ from values here: a gameKind of 2 selects item 1. An
    // unknown kind keeps the present choice.
    tech.selection =
        FindItem(tech.items, tech.selection, [&](const OptionItem& item) { return item.value == header->gameKind; });
    OptionRow& world = m_rows[kRowWorldType];
    // The planet type is compared by the hash of its name. A type that is not in the row, such as
    // one not shown, keeps the row's choice.
    const uint32_t planet = config->GetPlanetType().Hash();
    world.selection =
        FindItem(world.items, world.selection, [&](const OptionItem& item) { return item.key.Hash() == planet; });
    const std::string humidity = config->GetText("params/humidityTemplate").c_str();
    OptionRow& hum = m_rows[kRowHumidity];
    hum.selection = FindItem(hum.items, hum.selection,
                             [&](const OptionItem& item) { return SameWord(KeyText(item.key), humidity); });
    const OptionItem* chosen = world.Chosen();
    // The sizes depend on the world type just taken over, so the row is built anew before the
    // game's size is looked up in it.
    BuildSizeRow(chosen ? KeyText(chosen->key) : std::string());
    const std::string size = config->GetText("params/sizeTemplate").c_str();
    OptionRow& sizes = m_rows[kRowSize];
    // A size not offered for this world and device falls back to the first one.
    sizes.selection =
        FindItem(sizes.items, 0, [&](const OptionItem& item) { return SameWord(KeyText(item.key), size); });
}

void CustomGameDialog::ShowRow(int32_t row)
{
    const OptionRow& r = m_rows[static_cast<size_t>(row)];
    // A row without an element in the layout is skipped; its choice still counts.
    engLayoutObject* element = FindElement(r.key);
    if (!element)
        return;
    if (const OptionItem* chosen = r.Chosen())
        if (auto* title = dynamic_cast<engLayoutText*>(element->FindByVar("title")))
            title->SetArgument(1, Utf8ToWideString(chosen->title));
    // An empty row (its data missing) keeps both arrows off whatever its first choice.
    if (engLayoutObject* prev = element->FindByVar("prev"))
        prev->SetEnabled(r.selection > 0 && !r.items.empty());
    // With three items "next" is on at 0 and 1 and off at 2. The size is cast to a signed number
    // before the subtraction, so an empty row compares with -1 instead of a huge unsigned value.
    if (engLayoutObject* next = element->FindByVar("next"))
        next->SetEnabled(r.selection < static_cast<int32_t>(r.items.size()) - 1);
}

void CustomGameDialog::RefreshRow(int32_t row)
{
    if (row == kRowWorldType)
    {
        const OptionItem* world = GetChosen(kRowWorldType);
        // A new world type may allow other sizes, so the size choice falls back to the first one
        // here, while RefreshRows keeps it.
        BuildSizeRow(world ? KeyText(world->key) : std::string());
        ShowRow(kRowSize);
    }
    ShowRow(row);
    GetLayout()->Update(0.0f);
}

void CustomGameDialog::RefreshRows()
{
    for (int32_t row = 0; row < kRowCount; ++row)
    {
        if (row == kRowWorldType)
        {
            const OptionItem* world = GetChosen(kRowWorldType);
            // The size row keeps a choice taken over from the current game.
            const int32_t size = m_rows[kRowSize].selection;
            BuildSizeRow(world ? KeyText(world->key) : std::string());
            // The choice is kept by position, which holds because the rebuild for an unchanged
            // world type gives the same list; a position beyond the new list stays at 0.
            if (size >= 0 && static_cast<size_t>(size) < m_rows[kRowSize].items.size())
                m_rows[kRowSize].selection = size;
            ShowRow(kRowSize);
        }
        ShowRow(row);
    }
    GetLayout()->Update(0.0f);
}

bool CustomGameDialog::Step(const std::string& rowKey, int32_t step)
{
    for (int32_t row = 0; row < kRowCount; ++row)
    {
        OptionRow& r = m_rows[static_cast<size_t>(row)];
        const int32_t to = r.selection + step;
        // Name and range are tested together, so a matching row already at its end also leads to
        // false: difficulty 5 plus 1 is 6, outside its six items. An empty row can never move.
        if (r.key != rowKey || to < 0 || to >= static_cast<int32_t>(r.items.size()))
            continue;
        r.selection = to;
        RefreshRow(row);
        return true;
    }
    return false;
}

uint32_t CustomGameDialog::OnRequest(const engRequest& request)
{
    std::string event;
    // The click counts when the button is released with the pointer still over it; releasing
    // elsewhere does nothing. The result 0 means no answer.
    if (request.id != engLayoutObject::kRequestEvent || !request.sender || !request.value.ToString(event) ||
        !engLayoutObject::SameText(event, "unclick") || !request.sender->IsHovered())
        return 0;
    // The layout renames repeated names (each row has its arrows): the var keeps the name.
    const std::string& name = request.sender->GetVar();
    if (engLayoutObject::SameText(name, "start"))
        return kStart;
    // An arrow belongs to the row whose element is its direct parent, so that element's var must
    // equal the row's key.
    const engLayoutObject* parent = request.sender->GetParent();
    const std::string rowKey = parent ? parent->GetVar() : std::string();
    if (engLayoutObject::SameText(name, "prev"))
        Step(rowKey, -1);
    else if (engLayoutObject::SameText(name, "next"))
        Step(rowKey, +1);
    return 0;
}
