// Numbers of a behaviour's configured values: a missing value reads 0.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"
#include "core/XmlParam.h"

#include <cstdint>

// Reads a behaviour's configured text by the hash of its name and converts it to a number, with
// absent and empty values both giving 0.
inline float BehaviourParamFloat(const GameBehaviour& behaviour, const char* name)
{
    const String& text = behaviour.GetParam(HashString(name));
    return text.empty() ? 0.0f : XmlParam::TextToFloat(text.c_str());
}

inline int32_t BehaviourParamInt(const GameBehaviour& behaviour, const char* name)
{
    const String& text = behaviour.GetParam(HashString(name));
    return text.empty() ? 0 : XmlParam::TextToInt(text.c_str());
}
