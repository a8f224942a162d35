// The in-game heads-up display: quick slots, the character panel, the dwarf list, money, quests,
// population, mana, speed and experience views.
// Stand-in: the 18 quick slots, the chosen quick slot, the selected character and the dwarf
// selection, and a count of every view refresh asked for (nothing is drawn yet); its layout, the
// panels, drag and drop and the views themselves come with the heads-up display.
#pragma once

#include "Source/Game/hud/Dialog.h"
#include "Source/Game/objects/GameObject.h"
#include "core/SafeRef.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

class GameObject;
class engLayout;
class Worker;

class FastPanelDialog : public Dialog
{
public:
    static constexpr int32_t kSlotCount = 18;

    // The HUD on the layout "ui_fastpanel"; it becomes the current HUD.
    FastPanelDialog();
    ~FastPanelDialog() override;

    // The HUD of the running game, or null.
    static FastPanelDialog* Current() { return s_current; }

    uint32_t Update(float dt) override;
    // Clears the quick slots (-1) and the selected character.
    void Reset();

    // The character the HUD has selected (a creature's object), or null.
    GameObject* GetSelectedCharacter() const { return m_selected.Get(); }
    void SelectCharacter(GameObject* character);
    // The dwarf whose details the HUD shows, or null.
    Worker* GetSubPanel() const;
    // Selects the next living dwarf of the job manager after the selected one, wrapping round.
    void SelectNextWorker();
    // The quick slot of a number key, 0 to 9.
    void OnNumberKey(int32_t number);
    int32_t GetChosenSlot() const { return m_chosenSlot; }
    // -1 chooses none.
    void SetChosenSlot(int32_t slot) { m_chosenSlot = slot >= 0 && slot < kSlotCount ? slot : -1; }
    int32_t GetSlot(int32_t index) const;
    void SetSlot(int32_t index, int32_t resource);
    // The next world click places a sign.
    bool IsPlacingSign() const { return m_placingSign; }
    void SetPlacingSign(bool on) { m_placingSign = on; }

    // View refreshes; each is counted under its own name.
    void UpdateDwarfList() { Count("UpdateDwarfList"); }
    void UpdateMoney() { Count("UpdateMoney"); }
    void UpdateQuestCount() { Count("UpdateQuestCount"); }
    void UpdatePopulation() { Count("UpdatePopulation"); }
    void UpdateCharHIcons() { Count("UpdateCharHIcons"); }
    void UpdateCharFIcons() { Count("UpdateCharFIcons"); }
    void UpdateExpBars() { Count("UpdateExpBars"); }
    void UpdateSpeedIndicator() { Count("UpdateSpeedIndicator"); }
    void UpdateWorkerStatus() { Count("UpdateWorkerStatus"); }
    void UpdateCharacterPanel() { Count("UpdateCharacterPanel"); }
    // The side panels (left and right) and the fast panel shown or hidden, a fresh layout, the
    // element "ui" shown, the sign marks collected again; each request is counted.
    void SetPanelsVisible(bool left, bool right)
    {
        m_panelsVisible = {left, right};
        Count("SetPanelsVisible");
    }
    std::array<bool, 2> GetPanelsVisible() const { return m_panelsVisible; }
    void ShowFastPanel(bool shown) { Count(shown ? "ShowFastPanel" : "HideFastPanel"); }
    void Relayout() { Count("Relayout"); }
    void ShowUiElement() { Count("ShowUiElement"); }
    void UpdateMarksList() { Count("UpdateMarksList"); }
    // The zombie score meter shown or hidden by the game's mode, the zombie meter and the item
    // panels refreshed; each request is counted.
    void UpdateZombieScoreVisibility() { Count("UpdateZombieScoreVisibility"); }
    void UpdateZombieMeter() { Count("UpdateZombieMeter"); }
    void UpdateItemPanels() { Count("UpdateItemPanels"); }
    // The siege indicator (the skeletal layout animation "siege") in its siege or its normal
    // state; counted as "ShowModeIndicator".
    void ShowModeIndicator(bool siege)
    {
        m_siegeIndicator = siege;
        Count("ShowModeIndicator");
    }
    bool IsSiegeIndicatorShown() const { return m_siegeIndicator; }
    // The hint text key the hint controller shows for a HUD object ("siege_mode"); empty when
    // none is bound.
    void SetObjectHint(const std::string& object, const std::string& key) { m_objectHints[object] = key; }
    std::string GetObjectHint(const std::string& object) const
    {
        auto it = m_objectHints.find(object);
        return it == m_objectHints.end() ? std::string() : it->second;
    }
    // Takes away the hints the HUD keeps attached to game objects. Stand-in until the HUD attaches
    // hints to objects: the request is only counted.
    void RemoveObjectHints() { Count("RemoveObjectHints"); }
    // Makes the panels rebuild at the next update.
    void MarkRefresh() { m_refreshMark = true; }
    bool IsRefreshMarked() const { return m_refreshMark; }
    // The character selected before a window took the selection; null none.
    GameObject* GetPreviousCharacter() const { return m_previous.Get(); }
    void SetPreviousCharacter(GameObject* character) { m_previous.Set(character); }
    // -1: no timer.
    void UpdateCharTimer(int32_t value)
    {
        m_charTimer = value;
        Count("UpdateCharTimer");
    }
    // The seconds to the next mana point; -1 hides them.
    void UpdateManaTimer(int32_t seconds)
    {
        m_manaTimer = seconds;
        Count("UpdateManaTimer");
    }
    int32_t GetManaTimer() const { return m_manaTimer; }
    void UpdateLevelView(int32_t level, float experience)
    {
        m_level = level;
        (void)experience;
        Count("UpdateLevelView");
    }
    // The experience bar: (experience, the experience at which the level ends, the level's
    // width); filled to 1 - (end - experience) / width, with the hint "exp_bar" showing
    // "%1/%2" (experience, end). Stand-in: kept for the bar of the HUD's layout.
    void SetExperienceBar(int32_t experience, int32_t end, int32_t span)
    {
        m_experienceBar = {experience, end, span};
        Count("SetExperienceBar");
    }
    const std::array<int32_t, 3>& GetExperienceBar() const { return m_experienceBar; }
    // The running total of gained experience that the HUD shows and empties once a second.
    // Stand-in: summed until the HUD's gain view comes.
    void AddExperienceGain(int32_t points) { m_experienceGain += points; }
    int32_t GetExperienceGain() const { return m_experienceGain; }
    // The bounce of a HUD element when a flying pickup arrives: 0 the inventory button, 1 the
    // characters button, 3 the diamonds view.
    void PlayBounce(int32_t targetKind)
    {
        Count(targetKind == 0 ? "Bounce.inventory" : targetKind == 1 ? "Bounce.characters" : "Bounce.diamonds_view");
    }
    // Marks a quick slot for a highlight (slots 0 to 17).
    void MarkSlotHighlight(int32_t slot)
    {
        if (slot >= 0 && slot < kSlotCount)
            m_highlights[static_cast<size_t>(slot)] = 1;
    }
    bool IsSlotHighlighted(int32_t slot) const
    {
        return slot >= 0 && slot < kSlotCount && m_highlights[static_cast<size_t>(slot)] != 0;
    }
    // Argument 1 of the hint of the siege button ("siege_mode"): the text of the current mode.
    void SetSiegeHintText(const std::u16string& text) { m_siegeHintText = text; }
    const std::u16string& GetSiegeHintText() const { return m_siegeHintText; }
    // The mana view is refreshed at the next update.
    void MarkManaRefresh() { m_manaRefresh = true; }
    // The mana view's feedback for a gain.
    void PlayManaGain() { Count("ManaGain"); }
    bool IsManaRefreshMarked() const { return m_manaRefresh; }
    int GetRefreshCount(const std::string& name) const;
    int32_t GetCharTimer() const { return m_charTimer; }
    // The HUD's layout, whose objects the game reaches by var (the dimmer "fade_screen1", the
    // mana view "mana_count"). Stand-in: none is loaded until the HUD's layout is built; one can
    // be given.
    engLayout* GetLayout() const { return m_layout.get(); }
    void SetLayout(std::shared_ptr<engLayout> layout) { m_layout = std::move(layout); }
    // The wave bar of the monster waves: shown or hidden, the countdown's seconds (below 0: no
    // countdown) and the share of the bar filled. Stand-in: kept and counted as "SetWaveBar"
    // until the HUD's layout draws the bar, its countdown text and its pulse below 60 s.
    struct WaveBar
    {
        bool visible = false;
        float seconds = -1.0f;
        float fill = 1.0f;
    };
    void SetWaveBar(bool visible, float seconds, float fill)
    {
        m_waveBar = WaveBar{visible, seconds, fill};
        Count("SetWaveBar");
    }
    const WaveBar& GetWaveBar() const { return m_waveBar; }

private:
    std::u16string m_siegeHintText;
    void Count(const char* name) { ++m_refreshes[name]; }

    static inline FastPanelDialog* s_current = nullptr;
    std::array<int32_t, kSlotCount> m_slots;
    std::array<uint8_t, kSlotCount> m_highlights{};
    bool m_manaRefresh = false;
    int32_t m_chosenSlot = -1;
    bool m_placingSign = false;
    SafeRef<GameObject> m_selected;
    int32_t m_charTimer = -1;
    int32_t m_manaTimer = -1;
    int32_t m_level = 0;
    std::map<std::string, int> m_refreshes;
    std::shared_ptr<engLayout> m_layout;
    std::array<bool, 2> m_panelsVisible{true, true};
    bool m_refreshMark = false;
    SafeRef<GameObject> m_previous;
    bool m_siegeIndicator = false;
    std::map<std::string, std::string> m_objectHints;
    std::array<int32_t, 3> m_experienceBar{};
    int32_t m_experienceGain = 0;
    WaveBar m_waveBar;
};
