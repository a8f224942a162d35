// The recipe book's discoveries: recipes and skill scrolls found by digging, the sandbox's
// discovery groups and the recipes' requirements.
#include "Source/Game/items/Recipe.h"
#include "Source/Game/items/Reciper.h"
#include "Source/Game/items/VoduvResource.h"
#include "core/Config.h"
#include "core/PropertyEnum.h"
#include "core/XmlParam.h"

#include <cmath>
#include <cstdlib>

namespace
{
// The integer part of 3 x n^1.3, the power taken in double precision from the single-precision
// exponent and rounded to single precision.
int32_t Threshold(int32_t n)
{
    // Gives 3 for n = 1, 7 for n = 2 (2^1.3 is about 2.46) and 12 for n = 3, so the steps between
    // two finds grow as a counter rises.
    const float power = static_cast<float>(std::pow(static_cast<double>(n), static_cast<double>(1.3f)));
    return static_cast<int32_t>(3.0f * power);
}

bool SameChain(const Recipe& a, const Recipe& b)
{
    // The hash test is the cheap filter; the text test then keeps two different chains apart
    // should their hashes collide.
    return a.chain.Hash() == b.chain.Hash() &&
           EqualsIgnoringCase<char>(std::string_view(a.chain.Text().c_str()), std::string_view(b.chain.Text().c_str()));
}

bool HasAllowedProduct(const Recipe& recipe)
{
    // A recipe whose product cannot be found counts as not allowed, so the sandbox never draws it.
    const VoduvResource* result = recipe.GetProduct();
    return result && result->enabled != 0;
}

void AnnounceGroup(int32_t group)
{
    Reciper::Services().AddMessage(String("enable recipe from " + std::to_string(group) + " group."));
}
} // namespace

// One dug counter drives two separate thresholds, one for recipes and one for skill scrolls, so a
// single call can drop both. Both are tested even when resourceIndex is -1, which leaves the
// counter as it was.
void Reciper::OnResourceDug(int32_t cellX, int32_t cellY, int32_t resourceIndex)
{
    if (const VoduvResource* dug = VoduvResource::Get(resourceIndex))
    {
        // Runs before the thresholds are tested, so a requirement completed by this very block can
        // already be drawn by DiscoverSandboxRecipe below.
        CountRequirementEvent(dug->name.Text(), String());
        ++m_dugCounter;
    }
    else if (resourceIndex != -1)
        ++m_dugCounter;

    const int32_t cellSize = Services().GetCellSize();
    // The middle of the cell in world units: cell 3 with a cell size of 32 gives 3 x 32 + 16 =
    // 112.
    const float centreX = static_cast<float>(cellX * cellSize + cellSize / 2);
    const float centreY = static_cast<float>(cellY * cellSize + cellSize / 2);
    const VoduvResource* recipeItem = VoduvResource::FindByName(HashString("recipe"));
    const int32_t recipeResource = recipeItem ? recipeItem->index : -1;

    if (m_dugCounter >= Threshold(m_recipeDropCounter))
    {
        if (IsTreeMode())
        {
            // In a tree mode only closed tree roots can be dug up; deeper recipes are not
            // candidates here.
            std::vector<int32_t> candidates;
            if (std::vector<Recipe>* recipes = Recipes())
                for (const Recipe& recipe : *recipes)
                    if (!recipe.IsAvailable() && !recipe.excluded && recipe.allowed && recipe.treeRoot)
                        candidates.push_back(recipe.index);
            if (!candidates.empty())
            {
                // The emptiness test above is needed because the modulo would otherwise divide by
                // zero.
                const int32_t found = candidates[static_cast<size_t>(std::rand()) % candidates.size()];
                OpenVoduvTreeRecipe(found);
                // At cell (0, 0) the recipe is still opened, but no experience is given and
                // nothing is dropped.
                if (cellX != 0 || cellY != 0)
                {
                    Services().AddExperience("new_recipe");
                    Services().DropResource(recipeResource, found, centreX, centreY);
                }
            }
        }
        else if (const int32_t found = DiscoverSandboxRecipe(); found >= 0)
        {
            Services().AddExperience("new_recipe");
            Services().DropResource(recipeResource, found, centreX, centreY);
        }
        // Rises even when no recipe was found, so a fruitless attempt also waits for the next
        // threshold: after a try at 3 the next comes at 7.
        ++m_recipeDropCounter;
    }

    // The proportion stretches the scroll steps: with a proportion of 2, the first scroll is due
    // at Threshold(2) = 7 and the second at Threshold(4) = 18.
    const int32_t scrollBase = Config::Instance()->skillscrollproportion * m_skillScrollCounter;
    if (m_dugCounter >= Threshold(scrollBase) && !Services().IsBiomeLevel())
    {
        const std::vector<VoduvResource*> scrolls = VoduvResource::ListWithProperty(Prop_skill_scroll);
        if (!scrolls.empty())
        {
            Services().AddExperience("new_recipe");
            const VoduvResource* scroll = scrolls[static_cast<size_t>(std::rand()) % scrolls.size()];
            Services().DropResource(scroll->index, -1, centreX, centreY);
            // Unlike the recipe counter, this one rises only when a scroll was dropped.
            ++m_skillScrollCounter;
        }
    }
}

// Advances the closed recipes that ask for the subject. The first part of a recipe's requirement
// is the subject and the second the number of events: with "coal" and "5", the fifth coal event
// sets requirementMet, which DiscoverSandboxRecipe needs for group 5.
void Reciper::CountRequirementEvent(const String& subject, const String& qualifier)
{
    // The qualifier names which event a recipe's third part means; a recipe counts every event
    // of its subject whatever the qualifier.
    (void)qualifier;
    std::vector<Recipe>* recipes = Recipes();
    if (!recipes)
        return;
    for (Recipe& recipe : *recipes)
    {
        // The size test guards the reads of parts 0 and 1 below. Recipes already open are passed
        // over, so their count stands still.
        if (recipe.IsAvailable() || !recipe.allowed || recipe.excluded || recipe.require.size() < 2)
            continue;
        if (std::string(recipe.require[0].c_str()) != subject.c_str())
            continue;
        ++recipe.requirementCount;
        if (recipe.requirementCount >= XmlParam::TextToInt(recipe.require[1].c_str()))
            recipe.requirementMet = true;
    }
}

// Appends to out without clearing it; the result tells whether this call added anything.
bool Reciper::CollectGroupCandidates(std::vector<int32_t>& out, int32_t group)
{
    bool any = false;
    if (std::vector<Recipe>* recipes = Recipes())
        for (const Recipe& recipe : *recipes)
            if (!recipe.IsAvailable() && recipe.allowed && HasAllowedProduct(recipe) && recipe.inTechTree &&
                recipe.group == group)
            {
                out.push_back(recipe.index);
                any = true;
            }
    return any;
}

// Swaps a drawn recipe for the candidate of the same chain with the lowest priority number, so
// chains open in order: drawing priority 3 while 1 and 2 are still closed returns the one with 1.
// On a tie the recipe held so far stays, and an index with no recipe comes back unchanged.
int32_t Reciper::BestOfChain(const std::vector<int32_t>& candidates, int32_t recipeIndex)
{
    const Recipe* drawn = GetRecipe(recipeIndex);
    if (!drawn)
        return recipeIndex;
    int32_t best = recipeIndex;
    int8_t bestPriority = drawn->priority;
    for (int32_t candidate : candidates)
    {
        const Recipe* other = GetRecipe(candidate);
        if (other && SameChain(*other, *drawn) && other->priority < bestPriority)
        {
            best = candidate;
            bestPriority = other->priority;
        }
    }
    return best;
}

// Opens one recipe and returns its index, or -1. Recipes of group 5 with their requirement met
// come first; otherwise the current group is drawn from, and after three finds from above group 1
// the next call turns to group 4.
int32_t Reciper::DiscoverSandboxRecipe()
{
    // The attempt itself counts as a dig, which also brings the scroll threshold in OnResourceDug
    // nearer.
    ++m_dugCounter;
    std::vector<Recipe>* recipes = Recipes();
    if (!recipes)
        return -1;
    // A find here leaves m_sandboxGroup and m_sandboxUpperCount alone, so it does not disturb the
    // rhythm of the other groups.
    for (Recipe& recipe : *recipes)
        if (recipe.allowed && !recipe.IsAvailable() && recipe.group == 5 && recipe.inTechTree &&
            HasAllowedProduct(recipe) && recipe.requirementMet)
        {
            AnnounceGroup(5);
            recipe.SetEnabled(true);
            return recipe.index;
        }

    const auto pick = [](const std::vector<int32_t>& candidates) {
        // The list must not be empty, because its size is the divisor; both callers check that
        // first.
        return BestOfChain(candidates, candidates[static_cast<size_t>(std::rand()) % candidates.size()]);
    };
    if (m_sandboxUpperCount < 3)
    {
        for (;;)
        {
            std::vector<int32_t> candidates;
            if (CollectGroupCandidates(candidates, m_sandboxGroup))
            {
                const int32_t found = pick(candidates);
                AnnounceGroup(m_sandboxGroup);
                Recipe* recipe = GetRecipe(found);
                recipe->SetEnabled(true);
                // Finds from group 1 do not count towards the three.
                if (recipe->group > 1)
                    ++m_sandboxUpperCount;
                return found;
            }
            // Tested after the group was tried, so group 4 is still searched before giving up. The
            // group number is kept between calls and only moves up once a group has no candidates
            // left.
            if (m_sandboxGroup > 3)
                return -1;
            ++m_sandboxGroup;
        }
    }
    // Cleared before the search, so the three finds start afresh even when group 4 has nothing to
    // give.
    m_sandboxUpperCount = 0;
    std::vector<int32_t> candidates;
    if (!CollectGroupCandidates(candidates, 4))
        return -1;
    const int32_t found = pick(candidates);
    AnnounceGroup(4);
    GetRecipe(found)->SetEnabled(true);
    return found;
}
