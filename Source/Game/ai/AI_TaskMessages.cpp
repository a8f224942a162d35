// The message-sending monster tasks.
#include "Source/Game/ai/AI_TaskMessages.h"

#include "Source/Game/objects/MsgExchange.h"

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

int32_t AI_TaskSendMessageAtPos::Start()
{
    if (!target.receiver || !target.cell || !(target.cell() == cell))
        return kDoneAtOnce;
    target.receiver->Post(message);
    return kStarted;
}

int32_t AI_TaskSendMessageAtPos::Update(float dt)
{
    (void)dt;
    return kEndFailed;
}

int32_t AI_TaskSendMessageAtNoPos::Start()
{
    if (!target.receiver || !target.cell)
        return kStarted;
    if (!(target.cell() == cell))
        target.receiver->Post(message);
    return kStarted;
}
