// The named network parameters of an object.
#include "Source/Game/net/NetworkParamsManager.h"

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
