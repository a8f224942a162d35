// Fuzz target: a peer's behaviour requests (messages 106 and 107) and animation snapshots. The
// input is a run of messages, each a length byte and that many bytes; a message beginning with
// 106 or 107 goes to the scene's request queue, any other is a snapshot for an animation
// synchronizer. After each message the queue's late update runs (the behaviours it attaches are
// never awoken here: what they do with a world is theirs to test). The queue and every text stay
// within their bounds, and the send switch is restored.
// fuzz-link: game
#include "Source/Game/objects/GameBehaviourNetworkTools.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/objects/GameObjectManager.h"
#include "Source/Game/render/AnimationBehaviour.h"
#include "Source/Game/render/AnimationBehaviourSynchronizer.h"
#include "core/CoreServices.h"
#include "core/NetNotifyFlag.h"
#include "fuzz/support/FuzzCheck.h"

#include <cstdint>
#include <cstdlib>

namespace
{
using fuzzsupport::Check;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CoreServices::SetLog(&fuzzsupport::QuietLog);
    auto* manager = new GameObjectManager();
    auto* holder = new GameObject(true, false);
    auto* tools = new GameBehaviourNetworkTools();
    holder->AddComponent(tools);
    auto* target = new GameObject(true, false);
    // Known identities, so that requests can find an object.
    target->GetIdentity()->SetIdentifier(1);
    holder->GetIdentity()->SetIdentifier(2);
    manager->Update(0.01f);
    AnimationBehaviour animation;
    AnimationBehaviourSynchronizer sync;
    sync.Attach(&animation);

    size_t at = 0;
    while (at < size)
    {
        const size_t length = data[at++];
        const size_t take = length < size - at ? length : size - at;
        const uint8_t* message = data + at;
        at += take;
        if (take > 0 && (message[0] == 106 || message[0] == 107))
            GameBehaviourNetworkTools::OnMessage(message[0], message, take);
        else
            sync.Deserialize(message, take);
        Check(NetNotifyFlag);
        Check(tools->GetQueue().size() <= GameBehaviourNetworkTools::kMaxQueuedRequests);
        for (const BehaviourRequest& r : tools->GetQueue())
            Check(r.configText.size() <= GameBehaviourNetworkTools::kMaxConfigTextLength &&
                  r.configName.size() <= GameBehaviourNetworkTools::kMaxConfigNameLength);
        tools->LateUpdate(1.0f);
    }
    delete manager;
    CoreServices::SetLog(nullptr);
    return 0;
}
