// The in-game menu on the layout "ui_gamemenu": in a single-player game a summary of the current
// world (play time, size, humidity, difficulty, planet and the campaign level's climate or the
// custom game's modes); in a networked game of the second layer the list of its players and, for
// the host, the ban list with kick, ban, remove and re-ban. Resume, restart, options and quit go
// to the running game as results; the player list is handled here.
#pragma once

#include "Source/Game/hud/Dialog.h"
#include "Source/Game/net/HLK_Players.h"
#include "core/SimpleVariant.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class engLayoutHint;
class engLayoutObject;
class GameSaveHeader;

class MenuGameDialog : public Dialog
{
public:
    // The network mode of the second layer, in which the menu lists the players.
    static constexpr int32_t kNetworkModeHearthlink = 2;

    // Registers the rebuild of the player list under the client's list-changed event.
    MenuGameDialog();
    ~MenuGameDialog() override;

    bool CanBeShown() const override { return true; }
    // Fills the summary or the player list, slides the panel in and shows it.
    void Show() override;
    // "options" and "quit" as results; the scroll, the network settings and the row buttons.
    uint32_t OnRequest(const engRequest& request) override;
    uint32_t Update(float dt) override;
    // The hint first; a pointer move runs the row hover.
    bool OnPointer(int32_t kind, int32_t x, int32_t y) override;
    // Centres the layout and slides its first element in from the left.
    void Realign() override;
    // Refreshes the layout and fills it again.
    void RefreshLayout() override;

    // Rebuilds the rows of the player list (and the ban list on the host) from the client's
    // and the server's lists.
    void RebuildList();
    // The confirmed actions; the value is the row index at the time of the click.
    void OnKickConfirmed(SimpleVariant value);
    void OnBanConfirmed(SimpleVariant value);
    void OnRemoveConfirmed(SimpleVariant value);

    // How far the rows reach below the visible window of the list; positive when it scrolls.
    float GetScrollRange() const { return m_scrollRange; }
    engLayoutObject* GetContainer() const { return m_container; }
    // The current date and time in seconds since the epoch (the last-visit texts count from it).
    void SetClock(std::function<int64_t()> clock) { m_clock = std::move(clock); }

    // "%1" from 10 on, "0%1" below.
    static std::u16string TwoDigits(int64_t value);
    // The texts of the last-visit elements for an elapsed time in seconds: which of "last_visit"
    // (days, hours), "last_visit_h" (hours) or "last_visit_less" is shown, and its arguments.
    struct LastVisit
    {
        // 0 "last_visit", 1 "last_visit_h", 2 "last_visit_less".
        int32_t shown = 2;
        std::u16string first;
        std::u16string second;
    };
    static LastVisit LastVisitTexts(int64_t elapsed);
    // The localisation keys of the level's temperature and landscape words (exact comparison).
    static const char* TemperatureKey(const std::string& word);
    static const char* LandscapeKey(const std::string& word);

private:
    class ItemDrawListener;

    void FillSummary(const GameSaveHeader& header);
    void SetArg(std::string_view element, int n, const std::u16string& text);
    void SetVisible(std::string_view element, bool on);
    void MakeHint();
    // Places a visible clone of the template at the running height and appends it to the
    // container; the clone.
    engLayoutObject* PlaceClone(const engLayoutObject* templ, float top, float windowHeight);
    void AskConfirmation(const char* layout, void (MenuGameDialog::*handler)(SimpleVariant), int32_t row);
    void HoverRows(int32_t x, int32_t y);
    bool IsHostClient() const;

    engLayoutObject* m_scrollList = nullptr;
    engLayoutObject* m_container = nullptr;
    float m_scrollRange = 0.0f;
    std::unique_ptr<engLayoutHint> m_hint;
    // The copies taken at the last rebuild; the rows name players by the indices into these.
    std::vector<HLK_PlayerEntry> m_players;
    std::vector<HLK_BanEntry> m_bans;
    std::function<int64_t()> m_clock;
};
