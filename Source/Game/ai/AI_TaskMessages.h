// The monster tasks that send a message to another object.
#pragma once

#include "Source/Game/ai/AI_TaskInterface.h"
#include "core/BaseString.h"
#include "core/SimpleVariant.h"
#include "core/Vec2.h"

#include <functional>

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

// The receiving object: its message part and its cell (non-owning).
struct MessageTarget
{
    MsgExchange* receiver = nullptr;
    std::function<vec2i()> cell;
};

// Delivers the message at its start only while the target stands at the cell (else finishes at
// once).
class AI_TaskSendMessageAtPos : public AI_TaskInterface
{
public:
    AI_TaskSendMessageAtPos(MessageTarget receiver, const vec2i& at, String name)
        : target(std::move(receiver)), cell(at), message(std::move(name))
    {
    }
    int32_t Start() override;
    int32_t Update(float dt) override;
    MessageTarget target;
    vec2i cell;
    String message;
};

// Delivers the message at its start only when the target has left the cell.
class AI_TaskSendMessageAtNoPos : public AI_TaskSendMessageAtPos
{
public:
    using AI_TaskSendMessageAtPos::AI_TaskSendMessageAtPos;
    int32_t Start() override;
};
