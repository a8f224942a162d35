// A behaviour that hears of the shop's purchases. The shop dialog calls every behaviour listed
// under this interface in the object manager's registry after each purchase.
#pragma once

#include <cstdint>

class IShopHandler
{
public:
    virtual ~IShopHandler() = default;
    // The resource with this id was bought.
    virtual void OnItemBought(int32_t resourceId) = 0;
};
