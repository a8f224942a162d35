// The message interface of the entities that take messages by name: post a message, receive one
// with a value, answer a query. Placed entities talk to each other through it.
#pragma once

#include "core/BaseString.h"
#include "core/SimpleVariant.h"

class MsgExchange
{
public:
    virtual ~MsgExchange() = default;

    // Delivers the message to this object's OnMessage with the integer value 0.
    virtual void Post(const String& message);
    // Acts on the messages a class knows; names compare as exact texts. Nothing here.
    virtual void OnMessage(const String& message, const SimpleVariant& value);
    // The answer of a class to a query; an empty value here.
    virtual SimpleVariant Query(const String& message);
};
