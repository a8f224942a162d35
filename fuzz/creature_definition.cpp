// Fuzz target: the creature definitions of "data/creatures.xml" other than the dwarf's. The input
// is the document; the creature registry makes one creature of every defined kind whose "params/ai"
// is not the dwarf's, each reading its "params" as its class does. A creature made has a finite
// health and maximum health.
// fuzz-link: game
#include "Source/Game/creatures/Creature.h"
#include "Source/Game/creatures/MonstersManager.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/render/DynamicLighting.h"
#include "Source/Game/saves/GameXmlDataSource.h"
#include "Source/Game/world/World.h"
#include "core/CoreServices.h"
#include "core/XmlLoader.h"
#include "core/XmlParam.h"
#include "framework/engBaseObject.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/GameDataEngine.h"
#include "fuzz/support/MemoryFileEngine.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
using fuzzsupport::Check;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MemoryFileEngine* engine = fuzzsupport::GameDataEngine();
    engine->files[u"data/creatures.xml"] = std::string(reinterpret_cast<const char*>(data), size);
    World world;
    CurrentWorld = &world;
    world.LoadVoduvResources(String("data/voduv_resources.xml"));
    world.Create(16, 8);
    XmlLoader::ReleaseInstance();
    auto* objects = new GameObjectManager();
    {
        std::vector<std::string> kinds;
        if (const TiXmlElement* root = XmlLoader::Instance()->creatures.RootElement())
            for (const TiXmlElement* e = root->FirstChildElement("creature"); e && kinds.size() < 16;
                 e = e->NextSiblingElement("creature"))
                if (const char* name = e->Attribute("name"))
                    kinds.emplace_back(name);
        MonstersManager* monsters = MonstersManager::Instance();
        for (const std::string& kind : kinds)
        {
            const TiXmlElement* definition = XmlLoader::Instance()->creatureIndex[HashString(String(kind.c_str()))];
            if (XmlParam::ReadString(definition, "params/ai", String()) == "worker")
                continue;
            if (Creature* creature = monsters->CreateCreature(String(kind.c_str()), vec2i(4, 4), false, nullptr))
            {
                Check(std::isfinite(creature->GetMaxHealth()));
                Check(std::isfinite(creature->GetHealth()));
            }
        }
    }
    MonstersManager::ReleaseInstance();
    delete objects;
    XmlLoader::ReleaseInstance();
    DynamicLighting::ReleaseInstance();
    CurrentWorld = nullptr;
    return 0;
}
