// The default message handling: posting delivers to the object itself, nothing is answered.
#include "Source/Game/objects/MsgExchange.h"

#include <cstdint>

void MsgExchange::Post(const String& message) { OnMessage(message, SimpleVariant(static_cast<int32_t>(0))); }

void MsgExchange::OnMessage(const String& message, const SimpleVariant& value)
{
    (void)message;
    (void)value;
}

SimpleVariant MsgExchange::Query(const String& message)
{
    (void)message;
    return SimpleVariant();
}
