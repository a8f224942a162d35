// The recipe book's technology tree: the table and its titles, the links, opening, research and
// the technology quests.
#include "Source/Game/items/Recipe.h"
#include "Source/Game/items/Reciper.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/saves/ModSystem.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "core/Config.h"
#include "core/CoreServices.h"
#include "core/DataFileReport.h"
#include "core/GlobalEvents.h"
#include "core/IArguments.h"
#include "core/PathUtils.h"
#include "core/PropertyEnum.h"
#include "core/Random.h"
#include "core/TextFields.h"
#include "core/TextLines.h"
#include "core/XmlParam.h"
#include "framework/FileUtilsFiles.h"
#include "framework/engLocal.h"

#include <algorithm>
#include <cmath>

namespace
{
// Callers read cells by position, as a level or a language column, so empty cells have to be kept:
// losing the middle one of "a;;b" would move b from level 2 to level 1.
std::vector<String> SplitKeepEmpty(const std::string& line, char separator)
{
    std::vector<String> cells;
    String(line.c_str()).Split(separator, cells, 0, true);
    return cells;
}

// Removes the first occurrence of the character; whether there was one.
bool RemoveFirst(std::string& text, char c)
{
    const size_t at = text.find(c);
    if (at == std::string::npos)
        return false;
    text.erase(at, 1);
    return true;
}

std::string Trimmed(std::string text)
{
    const size_t first = text.find_first_not_of(' ');
    // Without this test a text of blanks only would make substr throw. Tabs are not trimmed, so
    // TechLineFault can still see them.
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

// What a line's cells hold that the table's rule reads other than meant; null when nothing: more
// cells than levels, a spreadsheet's quotes or a tab around a cell (the names then carry them), or
// empty names between commas, which a file split at ',' leaves.
const char* TechLineFault(const std::vector<String>& cells, size_t levels)
{
    // Returns a string literal, so the pointer stays valid after the cells are gone. Only the
    // first fault found is told.
    if (cells.size() > levels)
        return "at most 4 cells separated by ';'";
    for (const String& cell : cells)
        if (!IsBareField(Trimmed(cell.c_str())))
            return "cells without quotes or tabs around them";
    for (const String& cell : cells)
    {
        // Catches ",coal", "coal," and "coal,,iron".
        const std::string text = Trimmed(cell.c_str());
        if (!text.empty() && (text.front() == ',' || text.back() == ',' || text.find(",,") != std::string::npos))
            return "a key and names separated by single ',' in each cell";
    }
    return nullptr;
}

// The low 32 bits of a random 64-bit id folded from 64 random bytes of 1 to 255, as network
// identities are made.
uint32_t RandomQuestNumber()
{
    uint64_t value = 5381;
    // Multiplies by 33 and adds one byte per round, wrapping at 64 bits. Bytes above 127 turn
    // negative in the int8_t cast and so subtract: 200 becomes -56, and the first round gives 5381
    // x 33 - 56 = 177517.
    for (int i = 0; i < 64; ++i)
        value = value * 33 + static_cast<uint64_t>(static_cast<int64_t>(static_cast<int8_t>(Random::Range(1, 255))));
    return static_cast<uint32_t>(value);
}
} // namespace

std::map<uint32_t, std::pair<String, String>>& Reciper::Locale()
{
    // Made on first use and shared by the static functions and the book itself, so it outlives a
    // rebuilt tree until LoadTechLocale clears it.
    static std::map<uint32_t, std::pair<String, String>> s_locale;
    return s_locale;
}

uint32_t Reciper::QuestNumber() { return RandomQuestNumber(); }

bool Reciper::TechText(uint32_t keyHash, std::string& out)
{
    // A node without a title of its own is entered with an empty one; that is no text.
    const auto found = Locale().find(keyHash);
    if (found == Locale().end() || found->second.second.empty())
        return false;
    out = found->second.second.c_str();
    return true;
}

// Any TechNode pointer taken earlier is invalid after this and has to be looked up again.
void Reciper::ClearTechTree()
{
    for (std::vector<TechNode>& level : m_levels)
        level.clear();
}

// Adds one node to each level as its next row. BuildTechTree calls this on empty levels, so the
// library nodes are row 0 and the table's first line becomes row 1.
void Reciper::AddLibraryNodes()
{
    for (int level = 0; level < kTechLevels; ++level)
    {
        TechNode node;
        node.row = static_cast<int32_t>(m_levels[static_cast<size_t>(level)].size());
        node.level = level;
        node.library = true;
        node.shown = 0;
        m_levels[static_cast<size_t>(level)].push_back(std::move(node));
    }
}

// The order matters: titles are loaded first because ReadTechTable copies them into the nodes, and
// linking comes last because it looks for neighbours among all rows.
void Reciper::BuildTechTree()
{
    LoadTechLocale();
    ClearTechTree();
    // In the other network modes there is no library row, so the table's first line is row 0.
    if (NetworkHelper::GetGameNetworkMode() == 0)
        AddLibraryNodes();

    // The level's table, from the last enabled mod that has it, else the game's own; failing both
    // the default table the same way.
    const std::vector<String> mods = ModSystem::GetEnabledModNames();
    std::vector<std::string> candidates;
    const std::string templateName = Services().GetLevelText("params/techTreeTemplate").c_str();
    const std::string levelTable = "data/" + templateName + ".csv";
    // An unnamed template, or one whose path IsRelativeInside refuses, leaves only the default
    // table to look for.
    if (!templateName.empty() && PathUtils::IsRelativeInside(std::string_view(levelTable)))
        candidates.push_back(levelTable);
    candidates.push_back("data/default_techtree.csv");
    for (const std::string& candidate : candidates)
    {
        std::string chosen;
        // Walked backwards and stopped at the first hit, so the mod enabled last wins. Folder and
        // file name are joined without a separator, so the mod's path has to end with one.
        for (auto it = mods.rbegin(); it != mods.rend() && chosen.empty(); ++it)
        {
            const String folder = ModSystem::GetModPath(*it);
            if (!folder.empty() && FileExists(std::string(folder.c_str()) + candidate))
                chosen = std::string(folder.c_str()) + candidate;
        }
        if (chosen.empty() && FileExists(candidate))
            chosen = candidate;
        if (!chosen.empty())
        {
            ReadTechTable(FileUtils::ReadWholeFile(chosen), chosen);
            // Only one table is read. As the candidates form the outer loop, the level's own table
            // wins over a default table supplied by a mod.
            break;
        }
    }
    LinkTechTree();
}

void Reciper::LoadTechLocale()
{
    // Drops the titles of mods that are no longer enabled.
    Locale().clear();
    const std::string language = engLocal::Instance()->GetLanguage();
    const std::string path = "lang/tech_locale.csv";
    std::vector<std::string> files{path};
    for (const String& mod : ModSystem::GetEnabledModNames())
    {
        const String folder = ModSystem::GetModPath(mod);
        if (!folder.empty())
            files.push_back(std::string(folder.c_str()) + path);
    }
    // The game's file comes first and the mods follow in their order, so a later mod's title
    // replaces an earlier one. A file that cannot be opened is passed over without a report.
    for (const std::string& file : files)
    {
        bool opened = false;
        const std::string text = FileUtils::ReadWholeFile(file, &opened);
        if (opened)
            ReadTechLocale(text, language, file);
    }
}

void Reciper::ReadTechLocale(const std::string& text, const std::string& language, std::string_view file)
{
    DataFileReport report(file);
    TextLines lines(text);
    std::string_view line;
    // The column used when the header does not name the language.
    size_t column = 2;
    bool titled = false;
    if (lines.Next(line))
    {
        const std::vector<String> header = SplitKeepEmpty(std::string(line), ';');
        for (size_t i = 0; i < header.size(); ++i)
            if (std::string(header[i].c_str()) == language)
            {
                column = i;
                break;
            }
    }
    while (lines.Next(line))
    {
        const std::vector<String> parts = SplitKeepEmpty(std::string(line), ';');
        String title;
        // A line too short for the language falls back to its third field, then to its second.
        // With the language in column 3, "key;a;b" gives b and "key;a" gives a.
        if (parts.size() > column)
            title = parts[column];
        else if (parts.size() >= 3)
            title = parts[2];
        else if (parts.size() == 2)
            title = parts[1];
        else
        {
            if (line.find_first_not_of(" \t") != std::string_view::npos)
                report.Skip(lines.LineNumber(), "a key and its titles separated by ';'");
            continue;
        }
        // The key is matched by its letters: quotes or blanks around it keep it from its node.
        if (!IsBareField(parts[0].c_str()))
            report.Skip(lines.LineNumber(), "a key without quotes, tabs or spaces around it in field 1");
        // Assigning replaces an entry that is already there, which lets later tables win. A key
        // reported just above is entered all the same.
        Locale()[HashName(std::string_view(parts[0].c_str()))] = {parts[0], title};
        titled = true;
    }
    report.Finish(titled ? "" : "technology title");
}

void Reciper::RefreshTechTitles()
{
    for (std::vector<TechNode>& level : m_levels)
        for (TechNode& node : level)
        {
            // Keeps an existing entry and adds an empty one for a key without a title, so the
            // table the editors list holds the key of every node.
            auto found = Locale().try_emplace(node.key.Hash(), node.key.Text(), String()).first;
            node.title = found->second.second;
        }
}

// Turns each line into one node per level and fills it from the cell of that level, then adds the
// resources that name the technology themselves. The links are not made here; LinkTechTree has to
// run afterwards.
void Reciper::ReadTechTable(const std::string& text, std::string_view file)
{
    std::vector<VoduvResource>* resources = Resources();
    DataFileReport report(file);
    bool listed = false;
    TextLines lines(text);
    std::string_view line;
    while (lines.Next(line))
    {
        const std::vector<String> cells = SplitKeepEmpty(std::string(line), ';');
        // Names that match no resource are logged one by one below; the line's form is told here.
        if (const char* fault = TechLineFault(cells, static_cast<size_t>(kTechLevels)))
            report.Skip(lines.LineNumber(), fault);
        // A line reported above is still read; cells beyond the fourth are left out. Each level
        // gets a node even for an empty or missing cell, so that one line has the same row in all
        // levels, which the sideways links rely on.
        for (int level = 0; level < kTechLevels; ++level)
        {
            std::vector<TechNode>& nodes = m_levels[static_cast<size_t>(level)];
            TechNode fresh;
            fresh.row = static_cast<int32_t>(nodes.size());
            fresh.level = level;
            fresh.shown = 1;
            fresh.linkDown = true;
            nodes.push_back(std::move(fresh));
            // Taken only after push_back, which may move the whole vector.
            TechNode& node = nodes.back();

            std::string cell =
                static_cast<size_t>(level) < cells.size() ? cells[static_cast<size_t>(level)].c_str() : "";
            // The marks are peeled off until only names are left. "<level:3|KEY,coal,iron!" sets
            // linkLeft, clears linkDown, takes 3 as the required level and leaves "KEY,coal,iron",
            // so KEY is the key and coal and iron are the resources.
            cell = Trimmed(cell);
            node.linkLeft = RemoveFirst(cell, '<');
            node.linkRight = RemoveFirst(cell, '>');
            if (RemoveFirst(cell, '!'))
                node.linkDown = false;
            if (const size_t at = cell.find("level:"); at != std::string::npos)
            {
                cell.erase(at, 6);
                if (const size_t bar = cell.find('|'); bar != std::string::npos)
                {
                    // The number is whatever stands before the first bar once "level:" is gone, so
                    // the level mark has to come before the names.
                    node.requiredLevel = XmlParam::TextToInt(cell.substr(0, bar).c_str());
                    cell.erase(0, bar + 1);
                }
            }
            cell.erase(std::remove(cell.begin(), cell.end(), '|'), cell.end());

            std::vector<String> parts;
            String(cell.c_str()).Split(',', parts);
            size_t firstName = 0;
            // A single name is a resource and the node stays without a key; from two names on, the
            // first is the key.
            if (parts.size() >= 2)
            {
                node.key = HashString(parts[0]);
                auto found = Locale().try_emplace(node.key.Hash(), node.key.Text(), String()).first;
                node.title = found->second.second;
                firstName = 1;
            }
            for (size_t i = firstName; i < parts.size(); ++i)
            {
                const VoduvResource* r = VoduvResource::FindByName(HashString(parts[i]));
                if (!r)
                {
                    CoreServices::Log(CoreServices::kError, "Error: (TechTreeBuilder) '" +
                                                                std::string(parts[i].c_str()) +
                                                                "' resource not found.");
                    continue;
                }
                // A resource without an allowed recipe is left out without a word. A node that
                // ends up with no recipes gets no links, cannot become available and is not saved.
                if (r->recipe && r->recipe->allowed)
                {
                    r->recipe->inTechTree = true;
                    node.recipes.push_back(r->recipe);
                }
            }
            // Resources can also join from their own side, when their tech text equals the key
            // exactly; they come after the ones named in the cell.
            if (resources && !node.key.Text().empty())
                for (const VoduvResource& r : *resources)
                    if (r.recipe && !r.tech.empty() && std::string(r.tech.c_str()) == node.key.Text().c_str())
                    {
                        r.recipe->inTechTree = true;
                        node.recipes.push_back(r.recipe);
                    }
            listed = listed || !node.recipes.empty();
        }
    }
    report.Finish(listed ? "" : "technology with a recipe");
}

// Links each node that has recipes to its nearest neighbours as its marks ask. Old links are
// cleared first, so the call can be repeated without doubling them.
void Reciper::LinkTechTree()
{
    for (std::vector<TechNode>& level : m_levels)
        for (TechNode& node : level)
        {
            node.unlocks.clear();
            node.prerequisites.clear();
        }
    for (int level = 0; level < kTechLevels; ++level)
    {
        std::vector<TechNode>& nodes = m_levels[static_cast<size_t>(level)];
        for (size_t r = 0; r < nodes.size(); ++r)
        {
            TechNode& node = nodes[r];
            if (node.recipes.empty())
                continue;
            const int32_t row = static_cast<int32_t>(r);
            for (Recipe* recipe : node.recipes)
            {
                // Lets AddResearch find the node without a search. A recipe listed in several
                // nodes keeps the place of the last one visited here.
                recipe->techIndex = row;
                recipe->techLevel = level;
            }
            // Each link is stored at both ends: OpenTechnology follows unlocks forward, and
            // RequiresOpened checks prerequisites backward. Places hold the row first, then the
            // level.
            const auto link = [&](TechNode& target, int32_t targetRow, int32_t targetLevel) {
                node.unlocks.push_back({targetRow, targetLevel});
                target.prerequisites.push_back({row, level});
            };
            // Empty nodes are stepped over: from level 3 with nothing at level 2, the link goes to
            // level 1 of the same row.
            if (node.linkLeft)
                for (int j = level - 1; j >= 0; --j)
                    if (TechNode* target = GetTechNode(row, j); target && !target->recipes.empty())
                    {
                        link(*target, row, j);
                        break;
                    }
            if (node.linkRight && level < kTechLevels - 1)
                for (int j = level + 1; j < kTechLevels; ++j)
                    if (TechNode* target = GetTechNode(row, j); target && !target->recipes.empty())
                    {
                        link(*target, row, j);
                        break;
                    }
            // The next node with recipes further down the same level, however many empty rows lie
            // between.
            if (node.linkDown)
                for (size_t k = r + 1; k < nodes.size(); ++k)
                    if (!nodes[k].recipes.empty())
                    {
                        link(nodes[k], static_cast<int32_t>(k), level);
                        break;
                    }
        }
    }
}

TechNode* Reciper::GetTechNode(int32_t row, int32_t level)
{
    // Negative numbers are refused before the casts below, which would turn them into huge
    // positions.
    if (level < 0 || level >= kTechLevels || row < 0)
        return nullptr;
    std::vector<TechNode>& nodes = m_levels[static_cast<size_t>(level)];
    return static_cast<size_t>(row) < nodes.size() ? &nodes[static_cast<size_t>(row)] : nullptr;
}

TechNode* Reciper::FindTechNode(uint32_t keyHash)
{
    // Searches level by level, so if a key occurs twice, the node at the lower level is the one
    // found.
    for (std::vector<TechNode>& level : m_levels)
        for (TechNode& node : level)
            if (node.key.Hash() == keyHash)
                return &node;
    return nullptr;
}

TechNode* Reciper::NodeOfRecipe(const Recipe& recipe)
{
    for (std::vector<TechNode>& level : m_levels)
        for (TechNode& node : level)
            for (const Recipe* listed : node.recipes)
                if (listed->index == recipe.index)
                    return &node;
    return nullptr;
}

// All prerequisites must be opened, not just one. A node without any passes, and a place that has
// no node counts as not opened.
bool Reciper::RequiresOpened(const TechNode& node)
{
    for (const TechNode::Place& place : node.prerequisites)
    {
        const TechNode* source = GetTechNode(place.first, place.second);
        if (!source || source->state != TechNode::kOpened)
            return false;
    }
    return true;
}

void Reciper::StartTechQuest(const TechNode& node)
{
    RecipeQuest quest;
    // The random number keeps the ids apart when the same technology starts a quest again.
    quest.id = String(std::string(node.key.Text().c_str()) + "_" + std::to_string(QuestNumber()));
    // front() needs a node with recipes; MakeAvailable checks that before calling.
    if (const VoduvResource* result = node.recipes.front()->GetProduct())
        quest.image = result->imagePath;
    quest.title = String(std::string("%ExploreTechnologyTitle,#") + node.key.Text().c_str());
    quest.description = String("%ExploreTechnology");
    quest.linkedRecipe = -1;
    quest.setting = 200;
    quest.requirements.push_back({RecipeQuest::Require::TechnologyOpened, {node.row, node.level}, 1});
    Services().StartQuest(quest);
    Services().ActivateTechQuests(node.key.Text());
}

// Takes a closed node to available, enables its recipes and tells the rest of the game. Later
// calls for the same node do nothing, so callers need not check the state themselves.
void Reciper::MakeAvailable(TechNode* node, bool announce)
{
    if (!node || node->state != TechNode::kClosed || node->recipes.empty() || !node->recipes.front()->GetProduct())
        return;
    node->previousState = node->state;
    node->state = TechNode::kAvailable;
    // Sent after the state is set, because the message carries the node's current state.
    SendTechState(*node);
    for (Recipe* recipe : node->recipes)
    {
        if (recipe->IsBlocked())
            continue;
        recipe->SetEnabled(true);
        // Without an announcement the products must not show up as new either.
        if (!announce)
            if (VoduvResource* result = recipe->GetProduct())
                result->newMark = 0;
    }
    // The quest is started only without a client of the second network layer. With one, a running
    // game gets a notification instead, whatever announce says.
    if (announce && !NetworkHelper::HlkClientExists())
        StartTechQuest(*node);
    else if (NetworkHelper::HlkClientExists() && NetworkHelper::IsHlkGameRunning())
        Services().NotifyNewTechnology();
    SendGlobalEvent(EventName("TechnologyTree_OnOpenTechnology"), Arguments2<int, int>(node->row, node->level));
}

void Reciper::ExploreTechnology(int32_t colonyLevel)
{
    for (int level = 0; level < kTechLevels; ++level)
        for (size_t r = 0; r < m_levels[static_cast<size_t>(level)].size(); ++r)
        {
            TechNode& node = m_levels[static_cast<size_t>(level)][r];
            // The comparison is exact, so this has to be called for every colony level reached; a
            // level left out would leave its technologies closed.
            if (node.requiredLevel == colonyLevel)
                MakeAvailable(&node, true);
        }
}

// Completes a node and makes the nodes that were waiting for it available, but goes no further
// than that step. It does not enable the node's own recipes, which is the work of MakeAvailable.
void Reciper::OpenTechnology(TechNode* node)
{
    if (!node || node->state == TechNode::kOpened)
        return;
    // Rounds up to full, since research opens a node from 0.96 on.
    node->progress = 1.0f;
    node->previousState = node->state;
    // Must be set before the loop below, because RequiresOpened reads this node's state for each
    // target.
    node->state = TechNode::kOpened;
    SendTechState(*node);
    const std::vector<TechNode::Place> unlocks = node->unlocks;
    for (const TechNode::Place& place : unlocks)
    {
        TechNode* target = GetTechNode(place.first, place.second);
        if (target && target->state == TechNode::kClosed && RequiresOpened(*target))
            MakeAvailable(target, true);
    }
    if (NetworkHelper::HlkClientExists() && IsTechTreeMode())
    {
        // Nodes without recipes are ignored, as MakeAvailable refuses them and they would hold the
        // achievement back.
        bool all = true;
        for (const std::vector<TechNode>& level : m_levels)
            for (const TechNode& each : level)
                if (!each.recipes.empty() && each.state != TechNode::kOpened)
                    all = false;
        if (all)
            StoreAchievements::SetAchievement("ACH_GIFTED_RESEARCHER");
    }
    SendGlobalEvent(EventName("TechnologyTree_OnCompleteTechnology"), Arguments2<int, int>(node->row, node->level));
}

// The craft must already be in craftedCount, since a count of 0 earns nothing. With consumed set,
// the credit is shared among the pieces of one craft: 0.2 for a craft that produces 5 gives 0.04.
void Reciper::AddResearch(Recipe& recipe, bool consumed)
{
    if (!IsTechTreeMode())
        return;
    TechNode* node = GetTechNode(recipe.techIndex, recipe.techLevel);
    // Closed and completed nodes earn nothing, so progress stops once a node is opened.
    if (!node || node->state != TechNode::kAvailable)
        return;
    // Library nodes leave their progress entirely to the service; none of the steps below apply to
    // them.
    if (node->library)
    {
        Services().ResearchLibraryNode(*node);
        return;
    }
    recipe.treeOpened = true;
    const float base = Config::Instance()->techtreev2baseprocent;
    // The divisor stops at 4, so a node with six recipes asks no more of each craft than one with
    // four.
    const size_t shared = std::min<size_t>(node->recipes.size(), 4);
    float credit = 0.0f;
    // Repeating the same recipe pays less and less. With a base of 0.4 and two recipes in the
    // node, the first craft gives 0.4 / (1 x 2) = 0.2 and the fourth 0.4 / (2 x 2) = 0.1.
    if (recipe.craftedCount > 0)
        credit = base / (std::sqrt(static_cast<float>(recipe.craftedCount)) * static_cast<float>(shared));
    if (const VoduvResource* result = recipe.GetProduct())
        credit *= result->properties.GetFloat(Prop_tech_ratio, 1.0f, 1.0f);
    // A product made 0 at a time (a data mistake) divides by nothing.
    if (consumed && recipe.produceCount > 0)
        credit /= static_cast<float>(recipe.produceCount);
    node->progress += credit;
    // A progress of 0.90 with a credit of 0.07 reaches 0.97 and opens the node. OpenTechnology
    // sends the state itself, so the other branch only has to send the new progress.
    if (node->progress >= kOpenProgress)
        OpenTechnology(node);
    else
        SendTechState(*node);
    Services().OnQuestEvent(14, {recipe.techIndex, recipe.techLevel});
}

// Foresees the credits of AddResearch without changing the node, so a change to the credit formula
// there has to be followed here.
float Reciper::PendingResearch(int32_t row, int32_t level)
{
    TechNode* node = GetTechNode(row, level);
    if (!node)
        return 0.0f;
    const float base = Config::Instance()->techtreev2baseprocent;
    // Is 0 for a node without recipes, but then the loop below does not run and nothing is divided
    // by it.
    const size_t shared = std::min<size_t>(node->recipes.size(), 4);
    float pending = 0.0f;
    for (const Recipe* recipe : node->recipes)
    {
        const int32_t queued = Services().CountQueuedCrafts(recipe->product);
        const VoduvResource* result = recipe->GetProduct();
        for (int32_t k = 1; k <= queued; ++k)
        {
            // With a library, each queued craft of a library node counts at a flat rate that does
            // not shrink with repetition.
            if (node->library && Services().HasLibrary())
            {
                pending += Services().GetLibraryRate(*node);
                continue;
            }
            // The k-th queued craft is rated as if those before it were done. With a base of 0.4,
            // one recipe, 3 crafts made and 2 queued, this adds 0.4 / 2 = 0.2 and 0.4 / 2.236,
            // about 0.18.
            float credit =
                base / (std::sqrt(static_cast<float>(recipe->craftedCount + k)) * static_cast<float>(shared));
            if (recipe->produceCount > 0)
                credit /= static_cast<float>(recipe->produceCount);
            if (result)
                credit *= result->properties.GetFloat(Prop_tech_ratio, 1.0f, 1.0f);
            pending += credit;
        }
    }
    return pending;
}

bool Reciper::AllTechRecipesCrafted() const
{
    if (!IsTechTreeMode())
        return false;
    // A tree in which no node has a recipe passes, as there is nothing left to craft.
    for (const std::vector<TechNode>& level : m_levels)
        for (const TechNode& node : level)
            for (const Recipe* recipe : node.recipes)
                if (recipe->craftedCount <= 0)
                    return false;
    return true;
}

void Reciper::AcknowledgeTechChanges()
{
    for (std::vector<TechNode>& level : m_levels)
        for (TechNode& node : level)
        {
            // MakeAvailable and OpenTechnology leave the old state here; making both equal ends
            // the difference that marks a node as changed.
            node.previousState = node.state;
            node.windowValues[2] = node.windowValues[3];
        }
}
