// The monster tasks that send a message to another object.
#pragma once

#include "Source/Game/ai/AI_TaskInterface.h"
#include "core/BaseString.h"
#include "core/SafeRef.h"
#include "core/SimpleVariant.h"
#include "core/Vec2.h"

class AI;
class MsgExchange;

// Delivers the message (name alone) at its first update; 1.
class AI_TaskSendMessage : public AI_TaskInterface
{
public:
    AI_TaskSendMessage(MsgExchange* receiver, String name) : target(receiver), message(std::move(name)) {}
    int32_t Update(float dt) override;
    MsgExchange* target = nullptr;
    String message;
};

// Delivers the message with its value at its first update; 1.
class AI_TaskSendMessageValue : public AI_TaskSendMessage
{
public:
    AI_TaskSendMessageValue(MsgExchange* receiver, String name, SimpleVariant messageValue)
        : AI_TaskSendMessage(receiver, std::move(name)), value(std::move(messageValue))
    {
    }
    int32_t Update(float dt) override;
    SimpleVariant value;
};

// Delivers the message (name alone) at its start only while the receiving creature stands at the
// cell; otherwise, or without a receiver, it ends at once and sends nothing. A started task ends
// on its next update. The receiver is held by a safe reference, so one destroyed while the task
// waits in a queue ends it without a message. (The attackable interface lives in combat/, above
// the tasks; every attackable creature is an AI, whose cell its attackable part answers.)
class AI_TaskSendMessageAtPos : public AI_TaskInterface
{
public:
    AI_TaskSendMessageAtPos(AI* receiver, String name, const vec2i& at);
    ~AI_TaskSendMessageAtPos() override;
    int32_t Start() override;
    int32_t Update(float dt) override;
    SafeRef<AI> target;
    vec2i cell;
    String message;
};

// The reverse test: sends only while the receiver stands elsewhere than the cell. It always
// starts (also without a receiver) and ends on its next update.
class AI_TaskSendMessageAtNoPos : public AI_TaskSendMessageAtPos
{
public:
    using AI_TaskSendMessageAtPos::AI_TaskSendMessageAtPos;
    int32_t Start() override;
};
