// The recipe book: which recipes of the current world are open, the technology tree and the craft
// tree that open them, recipe discovery by digging, and their saved and synchronised state. The
// recipes themselves belong to the world's recipe list, which is filled once per game and never
// reallocated, since the trees point into it.
#pragma once

#include "Source/Game/items/RecipeServices.h"
#include "Source/Game/items/TechNode.h"
#include "Source/Game/items/VoduvTreeEntry.h"
#include "core/BaseString.h"
#include "core/HashString.h"
#include "core/Singleton.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class IByteStream;
class engXmlNode;
class VoduvResource;
struct Recipe;

class Reciper : public IInstance<Reciper>
{
public:
    static constexpr int kTechLevels = 4;
    static constexpr int kTreeColumns = 5;
    // The technology-state message: id, key hash, state byte, progress.
    static constexpr uint8_t kTechStateMessage = 87;
    static constexpr size_t kTechStateSize = 10;
    // Progress at which a technology opens.
    static constexpr float kOpenProgress = 0.96f;

    // The counters at their start values; in the sandbox mode every allowed recipe starts known,
    // closed and with its tree step done.
    Reciper();

    // The game's services; null puts the neutral ones back. The caller keeps ownership.
    static void SetServices(RecipeServices* services);
    static RecipeServices& Services();
    static bool IsTreeMode();
    static bool IsTechTreeMode();
    static bool IsSandboxMode();

    // ---- Linking and queries ----
    // For a started, loaded or received world: the products' links to the recipes that make
    // them, the craft tree, the technology tree, and the window's cached layout dropped.
    void Init();
    static bool IsRecipeAvailable(int32_t index);
    static bool IsRecipeAvailableByName(const HashString& name);
    static Recipe* FindRecipeByName(uint32_t hash);
    // The recipe at the index of the world's list; null out of range.
    static Recipe* GetRecipe(int32_t index);
    static const HashString& GetRecipeName(int32_t index);
    static int32_t RecipeIndexOfProduct(int32_t resourceIndex);
    // The number of recipes of the world's list; 0 without a world.
    static int32_t GetRecipeCount();
    // Reads one recipe element into a new recipe at the end of the world's list, linked from its
    // product; its index. -1 without a world, for an unknown product, or when the list has no
    // room left: products and trees point into it, so it must never reallocate.
    static int32_t AppendRecipe(engXmlNode element);
    // Random pickers (rand() modulo the count); -1 or false when nothing qualifies.
    static bool CollectOpenedRecipes(std::vector<int32_t>& out);
    // The product of a random opened recipe, drawn with the engine's wrapper of the standard
    // generator (EngRand, reseeded with EngSrand) so that a seeded run draws the same products.
    static int32_t PickRandomProduct();
    static int32_t PickRandomDropProduct();
    // The products the recipe book may hand out as loot (a destroyed camp's goods): those of the
    // recipes of this game that name a search group and are allowed and enabled, in list order.
    // True when any.
    static bool CollectLootItems(std::vector<int32_t>& out);

    // ---- Opening and closing ----
    static void EnableRecipe(int32_t index);
    // Allows and opens the first recipe of the name; its product's definition, or null.
    VoduvResource* EnableRecipeByName(uint32_t hash);
    // Closes the recipe and takes it out of the game; alsoProduct refuses its product's stock.
    static void DisableRecipe(uint32_t hash, bool alsoProduct);
    // The start's seasonal opening and closing by name: a recipe's own name, else the recipe that
    // makes the resource of that name; an unknown name is ignored. Opening allows the recipe too;
    // clearNew also clears the product's "new" mark.
    void OpenRecipe(const HashString& name);
    void CloseRecipe(const HashString& name, bool clearNew);
    // The per-level closing of recipes that the multiplayer layer or a biome level leaves out.
    static void ApplyLevelRestrictions();

    // ---- Technology tree ----
    void BuildTechTree();
    // Reads "lang/tech_locale.csv" and its mods' copies into the locale map.
    void LoadTechLocale();
    // Adds one locale table's lines (a later table wins); language is the header column's name.
    // The lines it could not use are told once under the file's name.
    void ReadTechLocale(const std::string& text, const std::string& language, std::string_view file);
    void RefreshTechTitles();
    // The technology text table: the title read for the hashed key. False (and out unchanged)
    // when the table has no title for it.
    static bool TechText(uint32_t keyHash, std::string& out);
    // The technology-name table (key hash -> (key text, title)) that the editors list and extend.
    static std::map<uint32_t, std::pair<String, String>>& TechNameTable() { return Locale(); }
    // Appends the rows of a technology table to the levels (the library nodes come first). The
    // lines it could not use are told once under the file's name, and a table whose cells give no
    // technology a recipe is an error.
    void ReadTechTable(const std::string& text, std::string_view file);
    void AddLibraryNodes();
    void ClearTechTree();
    void LinkTechTree();
    TechNode* GetTechNode(int32_t row, int32_t level);
    TechNode* FindTechNode(uint32_t keyHash);
    const std::vector<TechNode>& GetTechLevel(int level) const { return m_levels[static_cast<size_t>(level)]; }
    void MakeAvailable(TechNode* node, bool announce);
    void MakeAvailableByKey(uint32_t keyHash, bool announce) { MakeAvailable(FindTechNode(keyHash), announce); }
    void MakeAvailableAt(int32_t row, int32_t level, bool announce)
    {
        MakeAvailable(GetTechNode(row, level), announce);
    }
    void ExploreTechnology(int32_t colonyLevel);
    void OpenTechnology(TechNode* node);
    // The progress the crafts still queued for the node's recipes will add.
    float PendingResearch(int32_t row, int32_t level);
    bool AllTechRecipesCrafted() const;
    void AcknowledgeTechChanges();
    // The research credit of one craft of the recipe.
    void AddResearch(Recipe& recipe, bool consumed);

    // ---- Craft tree ----
    void LoadVoduvTree();
    // Reads a craft-tree table (a header line, then one row per line) into the columns. The lines
    // it could not use are told once under the file's name, and a table whose cells give no recipe
    // is an error.
    void ReadVoduvTree(const std::string& text, std::string_view file);
    void LinkVoduvTree();
    VoduvTreeEntry* GetVoduvTreeEntry(int32_t column, int32_t row);
    const std::vector<VoduvTreeEntry>& GetVoduvColumn(int column) const
    {
        return m_columns[static_cast<size_t>(column)];
    }
    void OpenVoduvTreeRecipe(int32_t recipeIndex);
    void CompleteVoduvTreeStep(int32_t recipeIndex, std::vector<int32_t>& out);

    // ---- Start of a level ----
    // The craft tree's roots, the start recipe "coal" known, and on a client of the second network
    // layer the resources' marks.
    void PrepareLevelStart();
    void OpenAllTechnologies();
    // The start of the level's objects: the level's list of opened technologies (or those of
    // colony level 1), then the level's share of every technology level made available. A blank
    // line of the list names nothing; the lines naming no technology are told once.
    void OpenLevelTechnologies();

    // ---- Saved and synchronised state ----
    // The counters, then the technology block in a technology-tree game. False when a write failed.
    bool SaveState(IByteStream& stream) const;
    // Reads what SaveState wrote, in the form of the load version; false when a read failed.
    bool LoadState(IByteStream& stream);
    // The 10-byte technology-state message, on a client of the second network layer while
    // network sending is on.
    void SendTechState(const TechNode& node) const;
    // A received technology-state message; false (and nothing applied) when it is malformed.
    bool ReceiveTechState(const uint8_t* data, size_t size);
    // After a load: makes the trees agree with the loaded recipe flags.
    void RepairAfterLoad();

    // ---- Discovery ----
    // A block was crashed (its resource, or -1), the colony levelled up or a dwarf died (-1).
    void OnResourceDug(int32_t cellX, int32_t cellY, int32_t resourceIndex);
    void CountRequirementEvent(const String& subject, const String& qualifier);
    int32_t DiscoverSandboxRecipe();
    static bool CollectGroupCandidates(std::vector<int32_t>& out, int32_t group);
    static int32_t BestOfChain(const std::vector<int32_t>& candidates, int32_t recipeIndex);

    int32_t GetSkillScrollCounter() const { return m_skillScrollCounter; }
    int32_t GetDugCounter() const { return m_dugCounter; }
    int32_t GetSandboxGroup() const { return m_sandboxGroup; }
    int32_t GetSandboxUpperCount() const { return m_sandboxUpperCount; }
    int32_t GetRecipeDropCounter() const { return m_recipeDropCounter; }

private:
    // The craft tree's roots (craft-tree mode).
    void MarkTreeRoots();
    bool RequiresOpened(const TechNode& node);
    TechNode* NodeOfRecipe(const Recipe& recipe);
    void StartTechQuest(const TechNode& node);
    void StartCraftQuest(const Recipe& recipe);
    static std::vector<Recipe>* Recipes();
    static Recipe* FindRecipeOrProduct(const HashString& name);
    // The low 32 bits of a fresh random 64-bit quest id.
    static uint32_t QuestNumber();
    static std::vector<VoduvResource>* Resources();
    static bool FileExists(const std::string& path);

    std::array<std::vector<VoduvTreeEntry>, kTreeColumns> m_columns;
    std::array<std::vector<TechNode>, kTechLevels> m_levels;
    int32_t m_skillScrollCounter = 1;
    int32_t m_dugCounter = 0;
    int32_t m_sandboxGroup = 1;
    int32_t m_sandboxUpperCount = 0;
    int32_t m_recipeDropCounter = 1;
    // Locale: key hash -> (key text, title).
    static std::map<uint32_t, std::pair<String, String>>& Locale();
};
