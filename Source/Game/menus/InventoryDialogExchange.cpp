// The inventory window's exchange with the player's shared warehouse, its gifts on biome levels
// and what it hands over when it closes.
#include "Source/Game/menus/InventoryDialog.h"

#include "Source/Game/hud/IHudHost.h"
#include "Source/Game/items/VoduvResource.h"
#include "Source/Game/net/GameSession.h"
#include "Source/Game/net/HLK_CargoController.h"
#include "Source/Game/net/HLK_ImportResourcesManager.h"
#include "Source/Game/net/Lobby.h"
#include "Source/Game/net/NetworkHelper.h"
#include "Source/Game/saves/StoreAchievements.h"
#include "core/GlobalEvents.h"
#include "core/HashString.h"
#include "core/PropertyEnum.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutObject.h"
#include "framework/layout/engRequestParam.h"

#include <algorithm>
#include <string>

namespace
{
// The two halves of the warehouse identity, as a stock-change message carries them.
int32_t ExchangeIdentityLow(uint64_t identity) { return static_cast<int32_t>(identity & 0xFFFFFFFFu); }
// Together the halves restore the whole identity: 0x0000000500000007 is sent as low 7 and high 5.
int32_t ExchangeIdentityHigh(uint64_t identity) { return static_cast<int32_t>(identity >> 32); }

void RaiseExchangedCount(int32_t resource) { SendGlobalEvent(EventName("RefreshResourceCount"), resource); }

// The exchange lists hold one entry per unit, so the number of occurrences is the number of units
// of that resource.
int32_t ExchangeOccurrences(const std::vector<int32_t>& list, int32_t resource)
{
    return static_cast<int32_t>(std::count(list.begin(), list.end(), resource));
}

// Takes out a single unit and leaves further entries of the same resource in place. Returns false
// if there was none.
bool RemoveFirstExchanged(std::vector<int32_t>& list, int32_t resource)
{
    const auto it = std::find(list.begin(), list.end(), resource);
    if (it == list.end())
        return false;
    list.erase(it);
    return true;
}

std::u16string ExchangeDecimal(int32_t value)
{
    const std::string text = std::to_string(value);
    // Widening character by character is enough here, since std::to_string of an integer yields
    // just digits and a minus sign.
    return std::u16string(text.begin(), text.end());
}
} // namespace

bool InventoryDialog::IsExchangeMode() { return NetworkHelper::IsHLKClient() && !GameSession::IsUnlimitedResources(); }

void InventoryDialog::ExportOne()
{
    // The permission is worked out by RefreshExchange for the selected resource, so that must run
    // after a change of selection. Mode and warehouse are asked again here because the stored flag
    // may be older.
    if (!m_exportAllowed || !IsExchangeMode() || !NetworkHelper::HasOwnSharedWarehouse())
        return;
    HLK_ImportResourcesManager& imports = HLK_ImportResourcesManager::Get();
    std::vector<int32_t>& granted = imports.GetImportList();
    VoduvResource* d = VoduvResource::Get(m_selected);
    // A granted import is undone before any stock is exported, so the same resource does not
    // travel both ways.
    if (std::find(granted.begin(), granted.end(), m_selected) != granted.end())
    {
        // A unit granted and not yet shipped goes back to the warehouse.
        if (!d || d->HasProperty(Prop_achievement))
            return;
        const uint64_t identity = imports.GetWarehouseIdentity();
        // If the message cannot be sent, the method leaves before touching the pending count or
        // the list, which keeps them in step with the warehouse.
        if (!d->SendStockChange(1, ExchangeIdentityLow(identity), ExchangeIdentityHigh(identity)))
            return;
        d->sharedPending = std::max(d->sharedPending - 1, 0);
        // Counts the message as an open request; HandOverExchange defers the shipping of imports
        // while that count is not zero.
        imports.AddRequests(1);
        RemoveFirstExchanged(granted, m_selected);
        RaiseExchangedCount(m_selected);
        RefreshExchange();
        return;
    }
    // The unit is listed after it has left the stock, so an entry in the export list stands for a
    // unit already taken from the player.
    if (d && d->ChangeStock(-1, false))
    {
        m_exportList.push_back(m_selected);
        RaiseExchangedCount(m_selected);
    }
}

void InventoryDialog::ImportOne()
{
    if (!m_importAllowed || !IsExchangeMode() || !NetworkHelper::HasOwnSharedWarehouse())
        return;
    VoduvResource* d = VoduvResource::Get(m_selected);
    if (!d)
        return;
    // The mirror of ExportOne: a unit waiting for export is taken back first, which needs no
    // message to the warehouse.
    if (std::find(m_exportList.begin(), m_exportList.end(), m_selected) != m_exportList.end())
    {
        // A unit listed for export comes back into the stock.
        if (d->ChangeStock(1, false))
        {
            RemoveFirstExchanged(m_exportList, m_selected);
            RaiseExchangedCount(m_selected);
        }
        return;
    }
    if (d->GetAvailableCount() <= 0)
        return;
    HLK_ImportResourcesManager& imports = HLK_ImportResourcesManager::Get();
    const uint64_t identity = imports.GetWarehouseIdentity();
    if (!d->SendStockChange(-1, ExchangeIdentityLow(identity), ExchangeIdentityHigh(identity)))
        return;
    // The unit is counted as pending and as a request, but it is not put on the import list here.
    ++d->sharedPending;
    imports.AddRequests(1);
    RaiseExchangedCount(m_selected);
    RefreshExchange();
}

void InventoryDialog::ClearImports()
{
    // The list is passed on before it is emptied, and the refresh comes last because it counts the
    // entries to find the remaining capacity.
    HLK_CargoController::ClearExchange(m_exportList);
    m_exportList.clear();
    RefreshExchange();
}

void InventoryDialog::GiveGift()
{
    if (!GameSession::IsBiome())
        return;
    VoduvResource* d = VoduvResource::Get(m_selected);
    // The unit must leave the stock before it is added as a gift, so a resource that has run out
    // cannot be given.
    if (!d || !d->ChangeStock(-1, false))
        return;
    if (Lobby::IsActive())
        Lobby::Instance()->AddGift(m_selected);
    RefreshPage();
}

void InventoryDialog::PressExchangeButton(const std::string& name)
{
    // Pressing exchanges nothing by itself; it arms the delay after which AdvanceExchangeHold
    // begins to repeat.
    m_holdDelay = kExchangeHoldDelay;
    m_heldButton = name;
}

void InventoryDialog::ReleaseExchangeButton()
{
    m_holdDelay = -1.0f;
    m_heldButton.clear();
}

void InventoryDialog::AdvanceExchangeHold(float dt)
{
    // Exactly -1 means that no button is held. A delay that has run out stops slightly below zero,
    // for example 0.01 - 0.016 = -0.006, and so still counts as a hold.
    if (m_holdDelay == -1.0f)
        return;
    if (m_holdDelay > 0.0f)
    {
        m_holdDelay -= dt;
        return;
    }
    m_repeatTimer -= dt;
    if (m_repeatTimer > 0.0f)
        return;
    // The timer is set anew rather than added to, so one call exchanges at most one unit and a
    // long frame does not catch up on missed repeats.
    m_repeatTimer = kExchangeRepeat;
    if (m_heldButton == "import")
        ImportOne();
    else if (m_heldButton == "export")
        ExportOne();
}

void InventoryDialog::RefreshExchange()
{
    engLayout* layout = GetLayout();
    // 1.
    SetVisibleOf("gift", GameSession::IsBiome());
    UpdateUndoButton();
    // Remembers the length of the request queue so that the loop at the end can drop what the
    // refresh itself added. With 2 before and 5 after, the last three go and the earlier two stay.
    const int queued = layout->GetRequestCount();
    // 2.
    const bool exchange = IsExchangeMode();
    SetVisibleOf("sel_info", !exchange && m_selected != -1);
    SetVisibleOf("hearthlinkl_info", exchange && m_selected != -1);
    if (exchange)
    {
        // 3.1, 3.2.
        HLK_ImportResourcesManager& imports = HLK_ImportResourcesManager::Get();
        const int32_t inTransit = static_cast<int32_t>(m_exportList.size()) + imports.CountUnitsInTransit();
        // Units listed here and units already in transit share one capacity. The clamp keeps the
        // shown number at zero when more are under way than the pipeline holds.
        const int32_t remaining = std::clamp(kExchangePipeline - inTransit, 0, kExchangePipeline);
        layout->ThrowRequest(engLayoutObject::kRequestCustom, "process_count", engRequestParam(remaining));
        SetVisibleOf("clear_imports", inTransit > 0);
        if (engLayoutObject* clear = Element("clear_imports"))
            clear->SetEnabled(inTransit > 0);
        const bool warehouse = NetworkHelper::HasOwnSharedWarehouse();
        if (const VoduvResource* d = VoduvResource::Get(m_selected))
        {
            // 3.3.1 to 3.3.3.
            const bool unlimited = d->IsUnlimited();
            const int32_t self = unlimited ? 0 : d->GetStockCount();
            const int32_t global = unlimited ? 0 : d->GetAvailableCount();
            // Positive means more units going out than coming in. Three listed for export and one
            // granted give 2, shown in green beside the warehouse count; -2 would appear as a
            // yellow +2 beside the player's own count.
            const int32_t balance = ExchangeOccurrences(m_exportList, m_selected) -
                                    ExchangeOccurrences(imports.GetImportList(), m_selected);
            std::u16string selfText = ExchangeDecimal(self);
            std::u16string globalText = ExchangeDecimal(global);
            if (balance >= 1)
                globalText = ExchangeDecimal(global) + u"<green> +" + ExchangeDecimal(balance) + u"</green>";
            else if (balance < 0)
                selfText = ExchangeDecimal(self) + u"<yellow> +" + ExchangeDecimal(-balance) + u"</yellow>";
            SetText(Element("self_count"), selfText);
            SetText(Element("global_count"), globalText);
            // 3.3.4 to 3.3.6.
            const int32_t load = std::max(0, -balance) + imports.CountArriving(m_selected) + self;
            const bool achievement = d->HasProperty(Prop_achievement);
            // Export is possible with stock to send or with a net import to take back; import
            // likewise with warehouse units or a net export. Import also needs the load below the
            // limit plus 9: for a limit of 20, a load of 28 passes and 29 does not.
            m_exportAllowed = !achievement && remaining > 0 && warehouse && (self > 0 || balance < 0);
            m_importAllowed = !achievement && remaining > 0 && warehouse && (global > 0 || balance > 0) &&
                              load < imports.GetResourceLimit() + 9;
        }
        else
        {
            // 3.4.
            SetText(Element("self_count"), std::u16string());
            SetText(Element("global_count"), std::u16string());
            // Clearing both flags also stops a held button, since ExportOne and ImportOne check
            // them before acting.
            m_exportAllowed = false;
            m_importAllowed = false;
        }
        if (engLayoutObject* button = Element("export"))
            button->SetEnabled(m_exportAllowed);
        if (engLayoutObject* button = Element("import"))
            button->SetEnabled(m_importAllowed);
        if (m_exportAllowed || m_importAllowed)
            if (IHudHost* host = IHudHost::Get())
                host->ShowTutorial("exchange_hlk");
    }
    // 4.
    while (layout->GetRequestCount() > queued)
        layout->RemoveRequest(layout->GetRequestCount() - 1);
}

void InventoryDialog::HandOverExchange()
{
    // Ends the hold first, so no repeat can add units after the lists are handed over.
    ReleaseExchangeButton();
    if (GameSession::IsBiome() && Lobby::IsActive())
        Lobby::Instance()->SendGifts();
    if (!m_exportList.empty())
    {
        StoreAchievements::SetAchievement(StoreAchievements::kDonatorAchievement);
        // The statistic grows by the number of units, not of different resources, and must be read
        // before the list is emptied below.
        StoreAchievements::AddStat(StoreAchievements::kStatGreatDonator, StoreAchievements::kStatGreatDonatorName,
                                   static_cast<int32_t>(m_exportList.size()));
    }
    HLK_CargoController::ShipExports(m_exportList, vec2f(0.0f, 0.0f));
    m_exportList.clear();
    HLK_ImportResourcesManager& imports = HLK_ImportResourcesManager::Get();
    // With requests still open, the import list is kept and its shipping deferred. Otherwise it is
    // shipped and emptied, so the same units are not shipped again at the next closing.
    if (imports.GetRequestCount() != 0)
        imports.SetShippingDeferred(true);
    else
    {
        HLK_CargoController::ShipImports(imports.GetImportList(), vec2f(0.0f, 0.0f), 0);
        imports.GetImportList().clear();
    }
}
