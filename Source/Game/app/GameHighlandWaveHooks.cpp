// What the highland waves ask of the running game: the colony level and the engine's own frame
// time.
#include "Source/Game/creatures/HighlandMonstersWaveBehaviour.h"
#include "Source/Game/dwarves/CharLevels.h"
#include "Tarnex/src/IEngine.h"
#include "framework/engBaseObject.h"

namespace
{
int32_t ColonyLevel()
{
    const CharLevels* levels = CharLevels::InstanceIfExists();
    return levels ? levels->GetLevel() : 0;
}

float EngineFrameTime()
{
    IEngine* engine = engGetEngine();
    return engine ? engine->GetFrameTime() : 0.0f;
}

bool InstallHighlandWaveHooks()
{
    HighlandMonstersWaveBehaviour::Services& services = HighlandMonstersWaveBehaviour::GetServices();
    services.colonyLevel = &ColonyLevel;
    services.engineFrameTime = &EngineFrameTime;
    return true;
}

[[maybe_unused]] const bool s_highlandWaveHooksInstalled = InstallHighlandWaveHooks();
} // namespace
