// The library's technologies: their tree entries, research pace, completions and record.
#include "Source/Game/buildings/LibraryBehaviour.h"

#include "Source/Game/ai/Blackboard.h"
#include "Source/Game/buildings/IHouseHost.h"
#include "Source/Game/items/Recipe.h"
#include "Source/Game/items/Reciper.h"
#include "Source/Game/items/TechNode.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "core/FileUtils.h"
#include "core/RecordIo.h"
#include "core/SimpleVariant.h"
#include "core/XmlParam.h"
#include "framework/engXml.h"

#include <algorithm>
#include <cmath>
#include <string>

// Turns up to four configured technologies into tree entries that can be researched over and over.
// Awake fills the slots and resets the counts, and Start then ties slot i to the library entry of
// tree level i by writing the technology's name into the entry's key. Crafts come in through the
// static calls, which find the library in the scene and pass that key on, so the key is the link
// between an entry and its count. A completion raises the count, which sets both the next research
// pace and the bonus on the blackboard. Only the counts are saved here, by slot position.
REGISTER_GAME_BEHAVIOUR(LibraryBehaviour)

namespace
{
// A configured number; a missing value or one that reads 0 takes the default.
float ParamOr(const LibraryBehaviour& library, const char* name, float def)
{
    // A number configured as 0 can't be told from a missing one, so 0 can't be set through the
    // configuration.
    const String& text = library.GetParam(HashString(name));
    const float value = text.empty() ? 0.0f : XmlParam::TextToFloat(text.c_str());
    return value != 0.0f ? value : def;
}
} // namespace

LibraryBehaviour::LibraryBehaviour() { SetSaveable(true); }

void LibraryBehaviour::Awake()
{
    // Slots the configuration doesn't fill keep an empty name, which the other methods take as
    // unused.
    m_technologies = {};
    if (const std::unique_ptr<engXml> doc = LoadConfigXml())
    {
        const engXmlNode root = doc->GetRoot();
        const engXmlNode list = root.IsValid() ? root.GetChild("technologies") : engXmlNode();
        size_t i = 0;
        // The position in the list is the slot, and with it the tree level and the place in the
        // saved counts. Reordering the elements would give a saved count to another technology.
        for (engXmlNode node = list.IsValid() ? list.GetFirstChild() : engXmlNode();
             node.IsValid() && i < m_technologies.size(); node = node.GetNext())
        {
            Technology& technology = m_technologies[i++];
            technology.name = HashString(node.GetName());
            node.GetAttributeInt("level", technology.level);
            node.GetAttributeFloat("step", technology.step);
            std::string resource;
            if (node.GetAttribute("resource", resource))
                technology.resource = String(resource);
        }
    }
    for (int32_t i = 0; i < kTechnologies; ++i)
    {
        // Counts start at 1, not 0, because the bonus is taken from count - 1: nothing completed
        // gives no bonus.
        m_counts[static_cast<size_t>(i)] = 1;
        if (!m_technologies[static_cast<size_t>(i)].name.Text().empty())
            Blackboard::SetValue(m_technologies[static_cast<size_t>(i)].name, SimpleVariant(0.0f));
    }
    m_k1 = ParamOr(*this, "k1", kDefaultK1);
    m_k2 = ParamOr(*this, "k2", kDefaultK2);
    m_minProgress = ParamOr(*this, "min_progress", kDefaultMinProgress);
}

TechNode* LibraryBehaviour::LibraryNode(int32_t index)
{
    Reciper* reciper = Reciper::InstanceIfExists();
    if (!reciper || index < 0 || index >= Reciper::kTechLevels)
        return nullptr;
    // The loop only reads the level's entries; the one to be changed is fetched again by its row
    // and level.
    for (const TechNode& node : reciper->GetTechLevel(index))
        if (node.library)
            return reciper->GetTechNode(node.row, node.level);
    return nullptr;
}

void LibraryBehaviour::Start()
{
    if (Reciper::IsSandboxMode())
    {
        for (const Technology& technology : m_technologies)
            if (VoduvResource* resource = VoduvResource::FindByName(HashString(technology.resource)))
                resource->enabled = 0;
        return;
    }
    Reciper* reciper = Reciper::InstanceIfExists();
    if (!reciper)
        return;
    for (int32_t i = 0; i < kTechnologies; ++i)
    {
        TechNode* node = LibraryNode(i);
        const Technology& technology = m_technologies[static_cast<size_t>(i)];
        if (!node || technology.name.Text().empty())
            continue;
        // AddProgress looks the entry up by this key, and IndexOf matches the same hash to the
        // slot.
        node->key = technology.name;
        node->requiredLevel = technology.level;
        node->library = true;
        if (const VoduvResource* resource = VoduvResource::FindByName(HashString(technology.resource)))
            if (Recipe* recipe = resource->recipe)
            {
                recipe->group = 0;
                recipe->techIndex = i;
                // The recipe is added only when absent, so an entry that already lists it doesn't
                // get it twice.
                if (std::find(node->recipes.begin(), node->recipes.end(), recipe) == node->recipes.end())
                    node->recipes.push_back(recipe);
            }
        // An entry already opened is left as it is; the others become available once the colony
        // level reaches the required one.
        if (node->state != TechNode::kOpened && IHouseHost::ColonyLevel() >= node->requiredLevel)
            reciper->MakeAvailable(node, false);
    }
    // The titles kept for the names (an empty one is added for a name without).
    reciper->RefreshTechTitles();
}

void LibraryBehaviour::Update(float dt)
{
    Clear();
    TaskBehaviour::Update(dt);
}

int32_t LibraryBehaviour::IndexOf(const HashString& technology) const
{
    for (int32_t i = 0; i < kTechnologies; ++i)
    {
        const Technology& own = m_technologies[static_cast<size_t>(i)];
        // Unused slots are skipped so that a key without a name can't match one of them.
        if (!own.name.Text().empty() && own.name.Hash() == technology.Hash())
            return i;
    }
    return -1;
}

float LibraryBehaviour::GetBonus(const HashString& technology) const
{
    const int32_t i = IndexOf(technology);
    if (i < 0)
        return 0.0f;
    // With a step of 0.05 and a count of 3, two completions give 0.1. PublishBonus uses the same
    // formula, so the two must change together.
    return static_cast<float>(m_counts[static_cast<size_t>(i)] - 1) * m_technologies[static_cast<size_t>(i)].step;
}

int32_t LibraryBehaviour::GetCount(const HashString& technology) const
{
    const int32_t i = IndexOf(technology);
    return i < 0 ? 0 : m_counts[static_cast<size_t>(i)];
}

float LibraryBehaviour::GetProgressStep(const HashString& technology) const
{
    const int32_t i = IndexOf(technology);
    if (i < 0)
        return 0.0f;
    // The angle is in radians. With the default values a count of 1 gives tan(55.1), about -8.15,
    // so a step of about 0.091 and 11 steps to reach 0.96. A count of 2 gives about 0.054 and 18
    // steps. At 21 the tangent is about 0.61, so the minimum of 0.5 applies and the step is 0.005.
    const double angle =
        static_cast<double>(m_counts[static_cast<size_t>(i)]) * static_cast<double>(m_k1) + static_cast<double>(m_k2);
    return static_cast<float>(std::max(1.0 - std::tan(angle), static_cast<double>(m_minProgress)) / 100.0);
}

void LibraryBehaviour::PublishBonus(int32_t index) const
{
    const Technology& technology = m_technologies[static_cast<size_t>(index)];
    if (technology.name.Text().empty())
        return;
    Blackboard::SetValue(technology.name,
                         SimpleVariant(static_cast<float>(m_counts[static_cast<size_t>(index)] - 1) * technology.step));
}

void LibraryBehaviour::AddProgress(const HashString& technology)
{
    Reciper* reciper = Reciper::InstanceIfExists();
    TechNode* node = reciper ? reciper->FindTechNode(technology.Hash()) : nullptr;
    // Research counts only while the entry is available; closed and opened entries ignore it.
    if (!node || node->state != TechNode::kAvailable)
        return;
    node->progress += GetProgressStep(technology);
    if (node->progress < Reciper::kOpenProgress)
        return;
    // The quest event goes out with the progress full and the count not yet raised, so a handler
    // that reads GetCount during it gets the old count.
    node->progress = 1.0f;
    const int32_t i = IndexOf(technology);
    // The entry's group (0 for the library's) and its index.
    IHouseHost::QuestEvent(kCompletedEvent, {0, i >= 0 ? i : node->level});
    // The same technology starts over at once.
    node->state = TechNode::kClosed;
    reciper->MakeAvailable(node, false);
    node->progress = 0.0f;
    if (i >= 0)
    {
        // The count rises after the restart, so the next round's first step already uses the new
        // pace.
        ++m_counts[static_cast<size_t>(i)];
        PublishBonus(i);
    }
}

LibraryBehaviour* LibraryBehaviour::Find()
{
    const GameObjectManager* objects = GameObjectManager::InstanceIfExists();
    return objects ? objects->FindObjectOfType<LibraryBehaviour>() : nullptr;
}

void LibraryBehaviour::ResearchNode(const TechNode& node)
{
    if (LibraryBehaviour* library = Find())
        library->AddProgress(node.key);
}

float LibraryBehaviour::RateFor(const TechNode& node)
{
    const LibraryBehaviour* library = Find();
    return library ? library->GetProgressStep(node.key) : 0.0f;
}

void LibraryBehaviour::SaveState(IByteStream& stream)
{
    TaskBehaviour::SaveState(stream);
    int32_t count = kTechnologies;
    RecordIo io = RecordIo::Writer(stream);
    io.Int(count);
    // The same Int call reads and writes through a reference, which is why the count above is a
    // local variable and this loop isn't const.
    for (int32_t& value : m_counts)
        io.Int(value);
}

bool LibraryBehaviour::LoadState(IByteStream& stream)
{
    // The base record comes first, in the order SaveState wrote it.
    if (!TaskBehaviour::LoadState(stream))
        return false;
    int32_t count = 0;
    RecordIo io = RecordIo::Reader(stream);
    // The count is checked against the stream at 4 bytes a value before the loop relies on it.
    if (!io.Int(count).Ok() || count < 0 || !FileUtils::CountFits(stream, count, 4))
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        int32_t value = 0;
        if (!io.Int(value).Ok())
            return false;
        // Values beyond the four the library keeps are read and dropped.
        if (i < kTechnologies)
        {
            // Awake must have run before this: it resets the counts and supplies the names
            // PublishBonus needs. A record with fewer than four values leaves the remaining counts
            // as they were, and a read that fails midway keeps those already taken.
            m_counts[static_cast<size_t>(i)] = value;
            PublishBonus(i);
        }
    }
    return true;
}
