// Interface of the breeding part of an incubator, which its placed entity drives and shows.
#pragma once

#include "core/BaseString.h"

#include <cstdint>

class IIncubator
{
public:
    virtual ~IIncubator() = default;
    // Starts breeding the egg of the resource; false when busy, for no resource, or for a resource
    // that is no configured egg.
    virtual bool StartIncubation(int32_t resourceIndex) = 0;
    // The share of the breeding time gone, 0 without a duration.
    virtual float GetProgress() const = 0;
    // The resource being bred; -1 for none.
    virtual int32_t GetResource() const = 0;
    virtual bool IsBusy() const = 0;
    // The skeleton of the visible egg.
    virtual String GetSpine() const = 0;
};
