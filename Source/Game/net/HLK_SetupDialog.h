// The host/join window of the second network layer, on the layout "ui_hearthlink_setup". The join
// page lists the hosted games the store's lobby list offers: rows sorted with favourites and
// recently played games first, each pinged in turn, a mod check and a password prompt before a
// join. The host page shows the six multiplayer save slots with their settings and starts a hosted
// game from the selected one. Mode 0 is the start menu's window (opened on the join page); mode 1
// shows the running session's settings read-only on the host page.
//
// Questions (the mods notice, the password, the slot deletion) and the mod list are held by the
// window and answered before the window itself takes input again.
#pragma once

#include "Source/Game/hud/Dialog.h"
#include "Source/Game/hud/LayoutHintServer.h"
#include "Source/Game/hud/UI_SelectLeftRight.h"
#include "Source/Game/net/HLK_ClientTypes.h"
#include "Source/Game/net/HLK_Saves.h"
#include "Source/Game/net/HLK_ServerRows.h"
#include "core/SimpleVariant.h"
#include "framework/layout/engLayout.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class engLayoutHint;
class engLayoutObject;
class ModListDialog;

class HLK_SetupDialog : public Dialog
{
public:
    static constexpr int32_t kModeMenu = 0;
    static constexpr int32_t kModeInGame = 1;
    static constexpr int32_t kPageNone = -1;
    static constexpr int32_t kPageHost = 0;
    static constexpr int32_t kPageJoin = 1;
    static constexpr int32_t kWheelKind = 11;
    static constexpr int32_t kPressKind = 4;
    static constexpr int32_t kRequestSecondValue = 10;
    static constexpr int32_t kPageStep = 10;
    static constexpr const char* kLayout = "ui_hearthlink_setup";

    // The settings a hosted game starts with: what the lobby and the server take, and what the
    // client is told of its own game (name and password).
    struct HostedGame
    {
        ServerInfo info;
        int32_t slot = 0;
        std::string name;
        std::string password;
        int32_t waveFrequency = 1;
        int32_t weatherCode = 1;
    };

    explicit HLK_SetupDialog(int32_t mode);
    ~HLK_SetupDialog() override;

    bool CanBeShown() const override { return true; }
    void Show() override;
    uint32_t OnRequest(const engRequest& request) override;
    uint32_t Update(float dt) override;
    bool OnPointer(int32_t kind, int32_t x, int32_t y) override;
    bool OnKey(int32_t key, bool pressed) override;
    void Draw() override;

    void SetPage(int32_t page);

    // ---- The join page ----
    void RefreshServerList();
    void OnServerList();
    void LayoutRows();
    void UpdateRows(int32_t index);
    void UpdateRowVisibility();
    void SelectRow(int32_t index);
    void UpdateJoinButtons();
    void SortRows();
    void OnFilterChange(const char* name, int32_t value);
    void OnFiveSecondsTick();
    void OnPingTime(uint64_t serverId, float seconds);
    // The join of the selected row: the mods notice first when checkMods is set and the mods
    // differ, then the password prompt of a protected game, then the join itself.
    void BeginJoin(bool checkMods);
    void JoinSelectedServer();
    void OnPasswordEntered(SimpleVariant value);

    // ---- The host page ----
    void LoadSlots();
    void BuildSlotList();
    void ApplySlot();
    void UpdateHostControls();
    void OnHostChange(const std::string& name, int32_t index, const UIItem& item);
    void BuildTechModeSelector();
    void BuildWaveFrequencySelector();
    void BuildSizeSelector(const std::string& planet, const std::string& size);
    void DeleteSlotFiles(int32_t slot);
    void OnDeleteSlotConfirmed(SimpleVariant value);
    // The hosted game of the selected slot: what StartHosting hands to the client.
    HostedGame MakeHostedGame(const SlotSettings& slot) const;
    // Writes the slot's settings and asks the client to host; false without a valid slot.
    bool StartHosting();
    // The current level description and slot header for hosting the slot: read from the planet's
    // multiplayer level file, with the slot's planet, weather, size, technology mode and
    // difficulty.
    static void PrepareHostedLevel(const SlotSettings& slot);

    int32_t GetPage() const { return m_page; }
    int32_t GetMode() const { return m_mode; }
    bool IsPendingJoin() const { return m_pendingJoin; }
    const std::vector<ServerRow>& GetRows() const { return m_rows; }
    int32_t GetSelectedRow() const { return m_selectedRow; }
    int32_t GetSortColumn() const { return m_sortColumn; }
    bool IsSortAscending() const { return m_sortAscending; }
    int32_t GetListFilter() const { return m_listFilter; }
    float GetScrollExtent() const { return m_scrollExtent; }
    float GetBandTop() const { return m_bandTop; }
    float GetBandBottom() const { return m_bandBottom; }
    const HLK_PingRound& GetPingRound() const { return m_ping; }
    int32_t GetSelectedSlot() const { return m_selectedSlot; }
    std::vector<SlotSettings>& GetSlots() { return m_slots; }
    // The question or prompt in front of the window, or null.
    Dialog* GetPrompt() const { return m_prompt.Get(); }
    ModListDialog* GetModList() const { return m_modList.Get(); }
    UI_SelectLeftRight* FindSelector(std::string_view name) const;
    engLayoutHint* GetHint() const { return m_hint.get(); }
    LayoutHintServer* GetServerHint() const { return m_serverHint.Get(); }
    // What the row tooltip shows of a row.
    static LayoutHintServer::Record HintRecord(const ServerRow& row);

    // Clips the drawing of the row container to the list area.
    class ItemDrawListener : public engLayout::Listener
    {
    public:
        explicit ItemDrawListener(HLK_SetupDialog* dialog) : m_dialog(dialog) {}
        bool OnDrawObject(engLayoutObject* object, bool before) override;

    private:
        HLK_SetupDialog* m_dialog;
    };

private:
    bool IsClick(const engRequest& request) const;
    bool ValidRow() const { return m_selectedRow >= 0 && m_selectedRow < static_cast<int32_t>(m_rows.size()); }
    bool ValidSlot() const { return m_selectedSlot >= 0 && m_selectedSlot < static_cast<int32_t>(m_slots.size()); }
    void Send(int32_t kind, std::string_view element, const engRequestParam& value);
    void SendUnder(engLayoutObject* parent, int32_t kind, std::string_view element, const engRequestParam& value);
    void AddSelector(std::string_view name, const std::vector<UIItem>& items, int32_t index);
    void AddLayoutSelector(std::string_view name, int32_t index);
    void RefreshHost(std::string_view name, int32_t index, uint32_t value);
    void ShowTypeTitles(int32_t gameType);
    void LeaveClient();
    void OpenPrompt(Dialog* prompt);
    std::string PlanetName(uint32_t hash) const;
    std::string Text(const std::string& key) const;

    int32_t m_page = kPageNone;
    bool m_pendingJoin = false;
    // Return on the host page: the next step hosts.
    bool m_pendingHost = false;
    std::vector<ServerRow> m_rows;
    float m_scrollExtent = 0.0f;
    float m_bandTop = 0.0f;
    float m_bandBottom = 0.0f;
    engLayoutObject* m_rowContainer = nullptr;
    engLayoutObject* m_listArea = nullptr;
    int32_t m_sortColumn = HLK_ServerRows::kColumnPing;
    bool m_sortAscending = true;
    int32_t m_listFilter = 0;
    int32_t m_selectedRow = -1;
    HLK_PingRound m_ping;
    int32_t m_selectedSlot = 0;
    std::vector<SlotSettings> m_slots;
    int32_t m_mode = kModeMenu;
    Ref<ModListDialog> m_modList;
    Ref<Dialog> m_prompt;
    std::shared_ptr<engLayoutHint> m_hint;
    Ref<LayoutHintServer> m_serverHint;
};
