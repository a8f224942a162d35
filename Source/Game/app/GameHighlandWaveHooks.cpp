// What the highland waves ask of the running game: the colony level, the engine's own frame
// time and the HUD's wave bar.
#include "Source/Game/creatures/HighlandMonstersWaveBehaviour.h"
#include "Source/Game/dwarves/CharLevels.h"
#include "Source/Game/hud/FastPanelDialog.h"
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
    services.setWaveBar = [](bool visible, float seconds, float fill) {
        if (FastPanelDialog* hud = FastPanelDialog::Current())
            hud->SetWaveBar(visible, seconds, fill);
    };
    return true;
}

[[maybe_unused]] const bool s_highlandWaveHooksInstalled = InstallHighlandWaveHooks();
} // namespace
