// The defaults of what the second layer's client reaches above its folder.
#include "Source/Game/net/HLK_ClientHost.h"

#include "Source/Game/net/GameChat.h"
#include "Source/Game/render/Effecter.h"
#include "Source/Game/render/Sounds.h"
#include "Source/Game/render/SpineScreenMessage.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "Tarnex/src/IEngine.h"
#include "Tarnex/src/System/ICrashServices.h"
#include "framework/engBaseObject.h"
#include "framework/engLocal.h"

// Supplies the fallback behaviour of the host interface by passing calls on to the engine, sound,
// effect, chat, banner and store objects of this process. Callers come in through Get, which
// returns the registered host or, while none is set, one function-local default built on first
// use. The session clock lives in each host object, so a clock set on the default is not seen
// through a host registered later.
IHLK_ClientHost& IHLK_ClientHost::Get()
{
    static IHLK_ClientHost s_default;
    return s_host ? *s_host : s_default;
}

float IHLK_ClientHost::GetEngineTime()
{
    IEngine* engine = engGetEngine();
    return engine ? engine->GetTotalTime() : 0.0f;
}

void IHLK_ClientHost::ShowBanner(const std::u16string& text)
{
    SpineScreenMessage::Instance()->Show("message_skin", "message", text, 5.0f, false);
}

void IHLK_ClientHost::AddChatLine(const std::u16string& text, const std::u16string& sender)
{
    GameChat::Instance()->AddLine(text, sender);
}

// The leading :: picks the global function; without it the name would resolve to this method and
// recurse without end.
std::u16string IHLK_ClientHost::Localize(const std::string& key) { return ::Localize(key); }

void IHLK_ClientHost::AddStoreStatistic(int32_t index, const char* key, float amount)
{
    StoreAchievements::AddStatFloat(index, key, amount);
}

void IHLK_ClientHost::PlaySound(int32_t id, float x, float y)
{
    Sounds* sounds = Sounds::InstanceIfExists();
    // A missing sound system also yields a null sound, so the body runs only when both pointers
    // are valid.
    if (Sound* sound = sounds ? sounds->FindByHash(id) : nullptr)
        sounds->PlaySound(sound, vec2f(x, y), vec2f(0.0f, 0.0f));
}

void IHLK_ClientHost::PlayEffect(const HLK_EffectRequest& effect)
{
    if (Effecter* effects = Effecter::InstanceIfExists())
    {
        const vec2f point(effect.x, effect.y);
        effects->Play(effect.name.c_str(), &point, effect.looping, false, effect.lifeTime, effect.layer, effect.fadeIn,
                      effect.cull, effect.lit, effect.fadeOut, effect.endTime);
    }
}

void IHLK_ClientHost::RequestShutdown()
{
    if (IEngine* engine = engGetEngine())
        engine->RequestShutdown();
}

bool IHLK_ClientHost::ShowMessageBox(const char* title, const char* text)
{
    // The first test short-circuits: where no box can be shown the answer is false and none is
    // attempted.
    return GetCrashServices()->CanShowMessageBox() && GetCrashServices()->ShowErrorMessageBox(title, text);
}
