// The message-sending monster tasks.
#include "Source/Game/ai/AI_TaskMessages.h"

#include "Source/Game/ai/AI.h"
#include "Source/Game/objects/MsgExchange.h"

// Hands over a message at most once and then ends with 1. The plain and the value task deliver in
// Update; the two cell tasks compare the receiver's cell and deliver in Start, so the Update they
// share only ends them.
int32_t AI_TaskSendMessage::Update(float dt)
{
    (void)dt;
    if (target)
        target->Post(message);
    return kEndFailed;
}

int32_t AI_TaskSendMessageValue::Update(float dt)
{
    (void)dt;
    if (target)
        target->OnMessage(message, value);
    return kEndFailed;
}

AI_TaskSendMessageAtPos::AI_TaskSendMessageAtPos(AI* receiver, String name, const vec2i& at)
    : target(receiver), cell(at), message(std::move(name))
{
}

AI_TaskSendMessageAtPos::~AI_TaskSendMessageAtPos() = default;

int32_t AI_TaskSendMessageAtPos::Start()
{
    AI* receiver = target.Get();
    // With cell (3, 4) and the receiver at (3, 5) the task is done here, and no update follows.
    if (!receiver || !(receiver->GetCell() == cell))
        return kDoneAtOnce;
    receiver->Post(message);
    return kStarted;
}

int32_t AI_TaskSendMessageAtPos::Update(float dt)
{
    (void)dt;
    return kEndFailed;
}

int32_t AI_TaskSendMessageAtNoPos::Start()
{
    AI* receiver = target.Get();
    if (receiver && !(receiver->GetCell() == cell))
        receiver->Post(message);
    return kStarted;
}
