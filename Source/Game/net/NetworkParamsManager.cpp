// The named network parameters of an object.
#include "Source/Game/net/NetworkParamsManager.h"

#include <bit>

NetworkParamsManager::Param* NetworkParamsManager::Find(uint32_t nameHash)
{
    for (Param& param : m_params)
        if (param.nameHash == nameHash)
            return &param;
    return nullptr;
}

const NetworkParamsManager::Param* NetworkParamsManager::Find(uint32_t nameHash) const
{
    for (const Param& param : m_params)
        if (param.nameHash == nameHash)
            return &param;
    return nullptr;
}

void NetworkParamsManager::SetIntParam(uint32_t nameHash, int32_t value, bool force)
{
    Param* param = Find(nameHash);
    if (!param)
    {
        m_params.push_back(Param{nameHash, value, true});
        return;
    }
    if (param->value == value && !force)
        return;
    param->value = value;
    param->dirty = true;
}

int32_t NetworkParamsManager::GetIntParam(uint32_t nameHash, int32_t fallback) const
{
    const Param* param = Find(nameHash);
    return param ? param->value : fallback;
}

bool NetworkParamsManager::IsParamDirty(uint32_t nameHash) const
{
    const Param* param = Find(nameHash);
    return param && param->dirty;
}

void NetworkParamsManager::SendDirtyParams()
{
    for (Param& param : m_params)
        param.dirty = false;
}

float NetParamValue::AsFloat() const { return std::bit_cast<float>(a); }

NetParamValue NetParamValue::Float(float value) { return NetParamValue{kFloat, std::bit_cast<int32_t>(value), 0}; }

float NetParamValue::SecondAsFloat() const { return std::bit_cast<float>(b); }

NetParamValue NetParamValue::FloatPair(float x, float y)
{
    return NetParamValue{kFloatPair, std::bit_cast<int32_t>(x), std::bit_cast<int32_t>(y)};
}

void NetworkParamsManager::Store(uint32_t nameHash, const NetParamValue& value, bool markDirty)
{
    Param* param = Find(nameHash);
    if (!param)
    {
        m_params.push_back(Param{nameHash, value.a, markDirty, value.kind, value.b});
        return;
    }
    if (param->value == value.a && param->second == value.b && param->kind == value.kind)
        return;
    param->value = value.a;
    param->second = value.b;
    param->kind = value.kind;
    param->dirty = param->dirty || markDirty;
}

void NetworkParamsManager::SetFloatParam(uint32_t nameHash, float value)
{
    Store(nameHash, NetParamValue::Float(value), true);
}

float NetworkParamsManager::GetFloatParam(uint32_t nameHash, float fallback) const
{
    const Param* param = Find(nameHash);
    return param && param->kind == NetParamValue::kFloat ? std::bit_cast<float>(param->value) : fallback;
}

void NetworkParamsManager::SetIntPair(uint32_t nameHash, int32_t first, int32_t second)
{
    Store(nameHash, NetParamValue{NetParamValue::kIntPair, first, second}, true);
}

void NetworkParamsManager::SetVec2Param(uint32_t nameHash, float x, float y, bool forced)
{
    const NetParamValue value = NetParamValue::FloatPair(x, y);
    Param* param = Find(nameHash);
    if (param && !forced && param->kind == NetParamValue::kFloatPair && std::bit_cast<float>(param->value) == x &&
        std::bit_cast<float>(param->second) == y)
        return;
    if (!param)
    {
        m_params.push_back(Param{nameHash, value.a, true, value.kind, value.b});
        return;
    }
    param->value = value.a;
    param->second = value.b;
    param->kind = value.kind;
    param->dirty = true;
}

bool NetworkParamsManager::GetVec2Param(uint32_t nameHash, float& x, float& y) const
{
    const Param* param = Find(nameHash);
    if (!param || param->kind != NetParamValue::kFloatPair)
        return false;
    x = std::bit_cast<float>(param->value);
    y = std::bit_cast<float>(param->second);
    return true;
}

void NetworkParamsManager::ReceiveParam(uint32_t nameHash, const NetParamValue& value)
{
    Store(nameHash, value, false);
    OnNetParamReceived(nameHash, value);
}

void NetworkParamsManager::OnNetParamReceived(uint32_t nameHash, const NetParamValue& value)
{
    if (value.kind == NetParamValue::kInt || value.kind == NetParamValue::kBool)
        OnNetParamChanged(nameHash, value.a);
}
