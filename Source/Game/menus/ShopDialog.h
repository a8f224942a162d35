// The shop window.
// Stand-in: counts the refreshes of its money texts; the goods, buying and selling come with the
// menus.
#pragma once

#include "Source/Game/hud/Dialog.h"

class ShopDialog : public Dialog
{
public:
    ShopDialog() : Dialog(String("shop")) {}

    void UpdateMoney() { ++m_moneyRefreshes; }
    int GetMoneyRefreshes() const { return m_moneyRefreshes; }
    // After a purchase: every behaviour listed under IShopHandler hears of the bought resource.
    static void NotifyBought(int32_t resourceId);

private:
    int m_moneyRefreshes = 0;
};
