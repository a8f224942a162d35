// Callback that receives its arguments as a polymorphic argument pack.
#pragma once

#include "core/IArguments.h"

class IContainer
{
public:
    IContainer() = default;
    IContainer(const IContainer&) = default;
    IContainer& operator=(const IContainer&) = default;
    virtual ~IContainer() = default;

    // Calls the bound function with the values of the pack.
    virtual void Invoke(const IArguments& arguments) = 0;
    // A new copy on the heap, owned by the caller; null when the callback cannot be copied.
    virtual IContainer* Clone() const { return nullptr; }
};
