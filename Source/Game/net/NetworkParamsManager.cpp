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
