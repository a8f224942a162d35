// The weather's lightning: the flash the world's light shows and the thunder that follows it.
#include "Source/Game/environment/Weather.h"

#include "Source/Game/environment/FireManager.h"
#include "Source/Game/environment/IWeatherHost.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/objects/IGameWorld.h"
#include "Source/Game/render/Sounds.h"
#include "core/NetNotifyFlag.h"
#include "core/Random.h"
#include "framework/engTimerManager.h"

#include <algorithm>
#include <iterator>

namespace
{
// Value in 45ths, time in 27ths of a second.
struct LightningFlashKey
{
    float value;
    float time;
};
constexpr LightningFlashKey kLightningFlashKeys[] = {{0, 0},   {10, 2},  {45, 4},  {25, 6},  {40, 8},
                                                     {45, 9},  {32, 11}, {45, 15}, {25, 17}, {35, 19},
                                                     {40, 23}, {20, 25}, {0, 27}};
// The thunder follows 0.2 to 1.7 s after the flash.
constexpr float kLightningThunderDelayBase = 0.2f;
constexpr float kLightningThunderDelaySpread = 1.5f;
constexpr const char* kLightningThunderSound = "lighting_strike";
// Columns added to the shower's width for the thunder's audible area.
constexpr int32_t kLightningThunderExtraColumns = 10;

// A one-shot timer of the application's timer list that calls the weather back.
class WeatherTimer final : public engTimer
{
public:
    using Callback = void (Weather::*)();
    WeatherTimer(const char* name, Callback callback) : engTimer(HashString(name)), m_callback(callback) {}
    void OnTimer() override
    {
        // The weather of the moment: a world started meanwhile has a new one.
        if (Weather* weather = Weather::InstanceIfExists())
            (weather->*m_callback)();
    }

private:
    Callback m_callback;
};
} // namespace

float Weather::GetFlashBrightness()
{
    const float t = std::clamp(WeatherFlashTime, 0.0f, kFlashSeconds);
    for (size_t i = 1; i < std::size(kLightningFlashKeys); ++i)
    {
        const float start = kLightningFlashKeys[i - 1].time / 27.0f, end = kLightningFlashKeys[i].time / 27.0f;
        if (t <= end)
        {
            const float f = (t - start) / (end - start);
            return (kLightningFlashKeys[i - 1].value +
                    (kLightningFlashKeys[i].value - kLightningFlashKeys[i - 1].value) * f) /
                   45.0f;
        }
    }
    return 0.0f;
}

float Weather::ThunderVolumeFor(float delay) { return ((1.0f - delay / 2.3f) + 0.5f) * 2.0f; }

void Weather::StartLightning()
{
    if (IWeatherHost::CurrentClimate().cold)
        return;
    // Only a host tells its players; a player that received the strike has the switch off.
    if (NetNotifyFlag && GameSession::IsNetworkGame() && GameSession::IsNetworkPeerWithLobby())
        NetworkHelper::SendGameEvent(kLightningEvent, 0.0f, 0.0f, 0);
    WeatherFlashFlag = true;
    WeatherFlashTime = 0.0f;
    engTimerManager* timers = engTimerManager::Instance();
    timers->StartTimer(new WeatherTimer(kFlashTimer, &Weather::OnFlashEnd), kFlashSeconds, 1, true);
    const float delay = Random::Float() * kLightningThunderDelaySpread + kLightningThunderDelayBase;
    timers->StartTimer(new WeatherTimer(kThunderTimer, &Weather::OnThunder), delay, 1, true);
    m_thunderVolume = ThunderVolumeFor(delay);
}

void Weather::OnFlashEnd() { WeatherFlashFlag = false; }

void Weather::OnThunder()
{
    Sounds* sounds = Sounds::InstanceIfExists();
    const IGameWorld* world = IGameWorld::Of(CurrentWorld);
    if (!sounds || !world)
        return;
    const float cellSize = static_cast<float>(world->GetCellSize());
    const float halfHeight = static_cast<float>(world->GetHorizonRow()) * cellSize / 2.0f;
    const Ref<SoundInstance> thunder =
        sounds->Play(String(kLightningThunderSound), vec2f(m_centreX, halfHeight),
                     vec2f(static_cast<float>(m_width + kLightningThunderExtraColumns) * cellSize / 2.0f, halfHeight));
    if (thunder)
        thunder->SetBaseVolume(m_thunderVolume);
}

bool Weather::ApplyGameEventMessage(const uint8_t* data, size_t size)
{
    FireManager::GameEvent event;
    if (!FireManager::ReadGameEvent(data, size, event) || event.code != kLightningEvent)
        return false;
    // The strike is the host's: it is not sent back.
    PushNetworkSendSwitch();
    StartLightning();
    PopNetworkSendSwitch();
    return true;
}
