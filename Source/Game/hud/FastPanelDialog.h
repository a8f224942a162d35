// The in-game heads-up display: the one dialog that stays on screen for the whole of a running
// game, on the layout "ui_game". It shows the selected dwarf's panel (name, health and food
// hearts, what the dwarf does, the control buttons) or, with no dwarf selected, the fast panel of
// nine item buttons of the shown page with icons, counts and order marks; it carries twelve
// skeleton-drawn buttons, the task-priority panel, a hint binding over its layout and a hint over
// world objects. The game creates it once, shows it as a loading step, resets it before a level or
// a save and updates it every frame.
// Its buttons act on the game, the dwarves and the windows; the fast panel's 18 slots take items
// by drag and drop and are chosen with the number keys; the side buttons carry their badges; the
// minimap is fitted to its frame; the world's signs form the marks list.
// Its top bar shows experience and level, population, idle and sleeping dwarves, the dwarf
// countdown and the game speed, the mana timer, money and open quests; the wave bar counts down to
// the next wave (the zombie meter takes its place on Halloween nights) and the marks list pages
// through the signs.
#pragma once

#include "Source/Game/hud/Dialog.h"
#include "Source/Game/objects/GameObject.h"
#include "Source/Game/render/Sprite.h"
#include "core/SafeRef.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class GameObject;
class LayoutHintInGameObj;
class SignEntity;
class SpineButton;
class TaskPriorityPanel;
class engImage;
class engLayout;
class engLayoutButton;
class engLayoutHint;
class engParticleEmitterRef;
class engRequestParam;
class Worker;

class FastPanelDialog : public Dialog
{
public:
    static constexpr int32_t kSlotCount = 18;
    // Slot buttons per page.
    static constexpr int32_t kPageSlots = 9;
    // The skeleton-drawn buttons, in the order Show makes them.
    static constexpr size_t kSpineButtonCount = 12;
    struct SpineButtonSpec
    {
        const char* key;
        const char* host;
        const char* skeleton;
        const char* firstAnimation;
    };
    static const std::array<SpineButtonSpec, kSpineButtonCount>& SpineButtons();

    // The HUD on the layout "ui_game", hidden; it becomes the current HUD.
    FastPanelDialog();
    ~FastPanelDialog() override;

    // The HUD of the running game, or null.
    static FastPanelDialog* Current() { return s_current; }

    // ---- Flying icons ----
    // A copy of the icon flies from the screen point to the element (the screen's corner when the
    // layout has no such element) in 1.3 s, turning five times on the way, growing in over its
    // first 0.3 s and fading out over the last 0.3 s; its arrival calls back once. Icons still in
    // flight when the HUD goes arrive at once.
    void FlyIcon(const Sprite& icon, const vec2f& from, std::string_view element, std::function<void()> onArrival);
    size_t CountFlyingIcons() const { return m_flyingIcons.size(); }
    // The particle trail of the flying icon at the index; null without one.
    const engParticleEmitterRef* GetFlyingIconTrail(size_t index) const
    {
        return index < m_flyingIcons.size() ? m_flyingIcons[index].trail.get() : nullptr;
    }
    // Moves the icons in flight by the seconds and calls back those that arrived.
    void UpdateFlyingIcons(float dt);

    // Shows the HUD without centring or fading it: the side columns stacked, the skeleton-drawn
    // buttons made and registered, the selected-dwarf panel refreshed.
    void Show() override;
    // Takes the skeleton-drawn buttons but "training" out of their registry and hides the HUD.
    int32_t Hide() override;
    // The frame step: the dirty counters, the selected dwarf's toggles, the hints, the page by
    // Ctrl, the daytime dial, then the layout's requests (OnRequest). The HUD is never closed.
    uint32_t Update(float dt) override;
    // One request of the layout: clicks and releases of its buttons, toggles, animation events.
    // Always 0: the HUD answers no result.
    uint32_t OnRequest(const engRequest& request) override;
    // True when the HUD took the event: its fast panel's buttons, its own elements and the
    // minimap; events over the world are left to the world.
    bool OnPointer(int32_t kind, int32_t x, int32_t y) override;
    // Refreshes the layout's texts and the selected-dwarf panel.
    void RefreshLayout() override;
    // While shown: the world overlays of the frame (Render) with the engine's frame time.
    void Draw() override;
    // The frame's world overlays, then the layout, then the fireflies over the screen: the
    // selected dwarf's marker and control toggles, a progress marker over each crafting dwarf in
    // view, a skill marker over each dwarf training at a device, the new-sign cursor at the
    // pointer and arrows along the selected dwarf's path. The markers' bars are rewritten every
    // half second and at once after the number of markers changed. The layout's request queue is
    // left as it was.
    void Render(float dt);
    // The markers' opacity at the zoom: transparent up to 0.6, opaque from 0.7.
    static float MarkerOpacity(float zoom);
    // The angle of a path arrow from one cell toward the next: along a row 0 to the right and 180
    // to the left; otherwise -90 downward and 90 upward.
    static float PathArrowAngle(const vec2i& from, const vec2i& to);
    // Sets a checkable button without the request its change queues.
    void SetCheckedQuietly(engLayoutObject* button, bool checked);
    // The markers over the crafting and the training dwarves, in the order of the job system's
    // dwarves; the layout owns them.
    const std::vector<engLayoutObject*>& GetCraftingMarkers() const { return m_craftingMarkers; }
    const std::vector<engLayoutObject*>& GetTrainingMarkers() const { return m_trainingMarkers; }
    static constexpr float kMarkerRefresh = 0.5f;
    const char* GetDragName() const override { return "FastPanelDialog"; }
    // The event log's handler of the layout's requests (the quests install it); null: none.
    using EventLogHandler = void (*)(const engRequest& request);
    static void SetEventLogHandler(EventLogHandler handler) { s_eventLogHandler = handler; }
    // The fast panel's drag and drop: a drag starts from a filled slot while no dwarf is selected;
    // a drop takes items of the inventory ("inv", "voduv_product") or moves a slot ("fastpanel").
    DragData GetDragData(const vec2i& point) override;
    bool HitTest(const vec2i& point) override;
    bool OnDragMove(const DragData& data, const vec2i& point) override;
    bool OnDrop(const DragData& data, const vec2i& point) override;
    void OnDropped(const DragData& data, DialogDrag* target, const vec2i& point) override;
    // Clears the quick slots (-1) and their flags, the selected character and the chosen slot.
    void Reset();

    // The character the HUD has selected (a creature's object), or null. A dwarf's panel shows
    // only for a dwarf; the game selects fighting creatures too.
    GameObject* GetSelectedCharacter() const { return m_selected.Get(); }
    // Nothing when it is selected already; otherwise selects it (null: none) and refreshes the
    // selected-dwarf panel.
    void SelectCharacter(GameObject* character);
    // The dwarf whose details the HUD shows, or null.
    Worker* GetSubPanel() const;
    Worker* GetSelectedWorker() const { return GetSubPanel(); }
    void SetSelectedWorker(Worker* worker);
    // Selects the living dwarf of the job manager after (before) the selected one, wrapping round;
    // the game's direct control ends. Nothing without a selected dwarf in the list (with no
    // selection the first entry counts as selected).
    void SelectNextWorker();
    void SelectPreviousWorker();
    // Selects the living dwarf nearest to the centre of the view (the first of equal ones).
    void SelectNearestWorker();
    // Selects the next dwarf of the free list, starting again at its first after it shrank.
    void SelectNextFreeWorker();
    // The free dwarves (idle, movement state 0) in the job manager's order; not owned: an entry
    // is used only while the job manager still lists it.
    const std::vector<Worker*>& GetFreeWorkers() const { return m_freeWorkers; }
    int32_t GetFreeIndex() const { return m_freeIndex; }
    // The selection set aside while a game window is open.
    void RememberSelectedWorker() { m_previous.Set(m_selected.Get()); }
    // Selects the remembered character and forgets it; false when none was remembered.
    bool RestoreRememberedWorker();
    // The slot button of a number key (0 for the first): checks it and chooses its slot of the
    // shown page, or unchecks it and chooses none. Nothing for an empty slot or without a button.
    void ToggleSlotButton(int32_t index);
    // The chosen slot (0 to 17) whose item the world input places, -1 for none.
    int32_t GetChosenSlot() const { return m_chosenSlot; }
    // -1 chooses none.
    void SetChosenSlot(int32_t slot) { m_chosenSlot = slot >= 0 && slot < kSlotCount ? slot : -1; }
    // The item of the chosen slot, -1 for none.
    int32_t GetSelectedItem() const { return GetSlot(m_chosenSlot); }
    int32_t GetSlot(int32_t index) const;
    int32_t GetSlotItem(int32_t index) const { return GetSlot(index); }
    // Puts the item (-1: none) into the slot; refresh redraws the panel. On a client of the
    // second network layer every change sends the 18 slots to the server. An index outside 0 to
    // 17 changes and sends nothing.
    void SetSlot(int32_t index, int32_t resource, bool refresh = false);
    // Puts the item into the slot without the slots' message (a slot every player's game fills by
    // itself). An index outside 0 to 17 changes nothing.
    void SetSlotQuietly(int32_t index, int32_t resource)
    {
        if (index >= 0 && index < kSlotCount)
            m_slots[static_cast<size_t>(index)] = resource;
    }
    // Sends the 18 slots to the server (the client calls it when it has joined).
    void SendFastPanelSlots() const;
    // The message of the 18 slots: its id, then each slot's item as a little-endian int32.
    static constexpr uint8_t kSlotsMessageId = 84;
    static constexpr size_t kSlotsMessageSize = 1 + 4 * kSlotCount;
    static std::array<uint8_t, kSlotsMessageSize> EncodeSlots(const std::array<int32_t, kSlotCount>& slots);
    // Child index of "buttons", or null when the layout, the group or the child is missing.
    engLayoutObject* GetSlotButton(int32_t index) const;
    // The first slot button the point hits and its index, or null.
    engLayoutObject* FindSlotButtonAt(const vec2i& point, int32_t* index = nullptr) const;
    // Whether the panel draws the slot's contents: false while an item's icon still flies there.
    bool GetSlotFlag(int32_t index) const;
    void SetSlotFlag(int32_t index, bool on);
    // The row of nine slots the buttons show: 0 or 1.
    int32_t GetPage() const { return m_page; }
    void SetPage(int32_t page) { m_page = page == 1 ? 1 : 0; }
    int32_t GetPageShown() const { return m_pageShown; }
    // The next world click places a sign.
    bool IsPlacingSign() const { return m_placingSign; }
    void SetPlacingSign(bool on) { m_placingSign = on; }
    // Whether an item is being dragged between the windows (the pointer's item picture is then
    // left out).
    bool IsDragging() const;

    // Around the game's full windows (character, inventory, technology tree, diary).
    void OnGameDialogOpened();
    void OnGameDialogClosed();
    bool IsGameDialogOpen() const { return m_gameDialogOpen; }
    // The elements "downpanel" and "ui" shown or hidden.
    void ShowDownPanel(bool shown);
    void SetUiVisible(bool shown);
    // A dwarf's activity changed: the shown dwarf's activity text is written again soon.
    void OnWorkerStateChanged(Worker* worker);
    bool IsStateChangePending() const { return m_stateChanged; }

    // The selected-dwarf panel, or the nine slot buttons of the shown page when no dwarf is
    // selected; the layout's request queue is left as it was.
    void UpdateCharacterPanel();
    // Redraws one slot (0 to 17) when it lies on the shown page.
    void UpdateSlotButton(int32_t slot);
    // Redraws the first slot of the item.
    void UpdateSlotOfItem(int32_t item);
    // The child of "buttons" at the index when it is a button, else null.
    engLayoutButton* GetSlotButtonElement(int32_t index) const;
    // The shown dwarf's activity text and hearts.
    void UpdateDwarfActivity();
    // The health and food hearts of the shown dwarf; nothing when the value moved by 0.1 or less
    // since they were drawn.
    void UpdateHealthHearts();
    void UpdateFoodHearts();
    // The activity text key of a dwarf's activity and movement state; elevator is the dwarf's
    // ride mode and training whether it fights a training device.
    static const char* ActivityKey(int32_t activity, int32_t state, int32_t elevator, bool training);
    // Removes the requests queued since the queue held count, newest first.
    void DropQueuedRequests(int count);

    // View refreshes; each is counted under its own name.
    void UpdateDwarfList() { Count("UpdateDwarfList"); }
    // The stock of the item type "money" into "money" (kept as the money shown).
    void UpdateMoney();
    int32_t GetMoneyShown() const { return m_moneyShown; }
    // Collects the free dwarves for the "free" button and writes the idle and sleeping counts.
    void UpdateIdleDwarfs();
    // The number of open quest tasks in "quest_count", hidden at 0.
    void UpdateQuestCount();
    // The population boxes: the one of the game's kind, its count and hint, the player count and
    // the call button of biome matches, the dwarf steps from two dwarves on.
    void UpdatePopulation();
    // The suffix of the population elements: "_hearthlink" on a client of the second network
    // layer, "_biome" on a biome level (with a lobby, for the population), else none.
    static const char* PopulationSuffix(bool forPopulation);
    // The shown dwarf's health or food hearts, after the dwarf told the game of a change.
    void UpdateCharHIcons()
    {
        Count("UpdateCharHIcons");
        UpdateHealthHearts();
    }
    void UpdateCharFIcons()
    {
        Count("UpdateCharFIcons");
        UpdateFoodHearts();
    }
    // The top bar shows the experience bar again (not the biome match timer).
    void UpdateExpBars();
    // "sp1", "sp15" or "sp2" by the game speed; away from speed 1 the shown one blinks every
    // 2.5 s (the repeating timer "speed_blink").
    void UpdateSpeedIndicator();
    void BlinkSpeedIndicator();
    void UpdateWorkerStatus() { Count("UpdateWorkerStatus"); }
    // The inventory button shows while the inventory may and no dwarf is selected; the characters
    // button while it may and some dwarf can be shown, else the training button where training
    // is available. The two arguments are kept.
    void SetPanelsVisible(bool inventory, bool characters);
    std::array<bool, 2> GetPanelsVisible() const { return {m_inventoryShown, m_charactersShown}; }
    // The new-item badges of the characters and inventory buttons counted again.
    void UpdateNewItemBadges();
    // The counts the badges last showed (characters, inventory).
    std::array<int32_t, 2> GetBadgeCounts() const { return m_badgeCounts; }
    void MarkItemBadgesDirty() { m_itemBadgesDirty = true; }
    // A short pulse of the button, for an item that flew to it.
    void PulseCharactersButton();
    void PulseInventoryButton();
    // The button's screen point; (0, 0) without it.
    vec2f GetCharactersButtonPosition() const;
    vec2f GetInventoryButtonPosition() const;
    // Fits the minimap element to the world and the screen and draws the minimap in it (the
    // layout's draw hook runs it before the element is drawn).
    void LayoutMinimap();
    // The world's signs that are not skipped, most used first, in pages of six.
    void RebuildMarksList();
    void SortMarks();
    // The marks in their order; a sign gone since the list was built is left out.
    std::vector<SignEntity*> GetMarks() const;
    int32_t GetMarksPage() const { return m_marksPage; }
    int32_t GetMarksPageCount() const { return m_marksPageCount; }
    bool IsMarksListOpen() const { return m_marksOpen; }
    static constexpr int32_t kMarksPerPage = 6;
    // The mark button number (1 for the first of the page) pressed: the camera goes to that mark,
    // it gains a use, every other mark an idle jump, and the list closes sorted again.
    void JumpToMark(int32_t number);
    // A jump that leaves a mark unused this many times makes it forget its uses.
    static constexpr int32_t kMarkForgetJumps = 20;
    // The element "fpanel" shown or hidden.
    void ShowFastPanel(bool shown);
    void Relayout() { Count("Relayout"); }
    void ShowUiElement() { Count("ShowUiElement"); }
    // The marks list: open or closed, the count on its button, six rows of the shown page with the
    // signs' texts (cut after 14 characters) and the page buttons; the layout's queue is emptied.
    void UpdateMarksList();
    // A sign's text as a row shows it: from 15 characters on the first 14 and "..".
    static std::u16string MarkRowText(const std::u16string& text);
    // The zombie score meter shown or hidden by the game's mode and the item panels refreshed;
    // each request is counted.
    void UpdateZombieScoreVisibility() { Count("UpdateZombieScoreVisibility"); }
    void UpdateItemPanels() { Count("UpdateItemPanels"); }
    // The zombie meter of the Halloween nights in place of the wave bar: at night with the prize
    // active it shows quietly at its place (unless all three stars are earned), plays a newly
    // earned star and writes the kills and their target; otherwise it goes.
    void UpdateZombieMeter();
    // The night's zombie wave arrived: the banner shows large in the middle of the dimmed screen
    // and then flies into the meter. Only from colony level 8, with fewer than three stars and
    // the meter not shown yet.
    void ShowZombieMeterArrival();
    // Undims the screen and takes the meter away.
    void HideZombieMeter();
    bool IsZombieMeterShown() const { return m_zombieMeterShown; }
    // An event of the banner's skeleton: its sounds.
    void OnZombieScoreEvent(const HashString& event, const HashString& button);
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
    // Forgets the HUD's texts at cells (a new or network world, the multiplayer world's load);
    // counted for the refresh tests.
    void RemoveObjectHints();
    // Makes the panels rebuild at the next update.
    void MarkRefresh() { m_refreshMark = true; }
    bool IsRefreshMarked() const { return m_refreshMark; }
    // The character selected before a window took the selection; null none.
    GameObject* GetPreviousCharacter() const { return m_previous.Get(); }
    void SetPreviousCharacter(GameObject* character) { m_previous.Set(character); }
    // The countdown to the next dwarf in seconds; -1 (or the open equaliser) hides it.
    void SetCharTimer(int32_t seconds);
    void UpdateCharTimer(int32_t value)
    {
        Count("UpdateCharTimer");
        SetCharTimer(value);
    }
    // The seconds to the next mana point in "mana_timer" and the hint of "manaHint"; -1 (or the
    // open equaliser) hides them.
    void SetManaTimer(int32_t seconds);
    void UpdateManaTimer(int32_t seconds)
    {
        Count("UpdateManaTimer");
        SetManaTimer(seconds);
    }
    int32_t GetManaTimer() const { return m_manaTimer; }
    // The particle burst of a mana gain for 1.5 s (the one-shot timer "stop2").
    void PlayManaBurst();
    void StopManaBurst();
    // The colony's level; not silent, the number pops and "level_up" bursts for 1.5 s.
    void SetLevel(int32_t level, bool silent);
    void UpdateLevelView(int32_t level, float experience, bool silent = true)
    {
        (void)experience;
        Count("UpdateLevelView");
        SetLevel(level, silent);
    }
    int32_t GetLevel() const { return m_level; }
    // The experience bar: (experience, the experience at which the level ends, the level's
    // width); filled to 1 - (end - experience) / width, with the hint of "exp_bar" showing
    // "%1/%2" (experience, end). Nothing on a biome level.
    void SetExperienceBar(int32_t experience, int32_t end, int32_t span);
    const std::array<int32_t, 3>& GetExperienceBar() const { return m_experienceBar; }
    // The screen point of "exp_bar", rounded to whole pixels; (0, 0) without it.
    vec2i GetExperienceBarScreenPosition() const;
    // The biome match timer in place of the experience bar, and its tick: seconds left (-1 hides
    // the bar) and the share left; only in a network game.
    void ShowBiomeTimerBar();
    void SetBiomeTimer(int32_t seconds, float fill);
    void StopExperienceBurst();
    void StopLevelBurst();
    // The hover hint the HUD last gave the element of the name (empty for none); the element
    // shows it when it has a hint text of its own.
    std::u16string GetElementHint(std::string_view name) const;
    // The running total of gained experience that the HUD shows and empties once a second.
    void AddExperienceGain(int32_t points) { m_experienceGain += points; }
    int32_t GetExperienceGain() const { return m_experienceGain; }
    // The floating text of an experience gain of the size class (1 small, 2 normal, 3 big): it
    // rises and fades within a second; a big gain bursts "exp_up" for 1.5 s.
    void ShowExperienceGain(int32_t amount, int32_t size);
    std::array<int32_t, 2> GetShownExperienceGain() const { return m_shownGain; }
    // The size class of a gain: 1 up to 9, 2 up to 299, 3 from 300.
    static int32_t ExperienceGainSize(int32_t amount) { return amount >= 300 ? 3 : amount >= 10 ? 2 : 1; }
    // The angle in degrees of the daytime dial in the phase (0 to 5) after t seconds of it, with
    // the lengths of the day, the night and a rise or fall.
    static float DaytimeDialAngle(int32_t phase, float t, float day, float night, float riseFall);
    // Fades the lag warning "slow" in and out unless it is fading already.
    void ShowSlowWarning();
    // The network game's latency above which the warning shows, in seconds.
    static constexpr float kSlowLatency = 0.5f;
    // The bounce of a HUD element when a flying pickup arrives: 0 the inventory button, 1 the
    // characters button, 3 the diamonds view; other targets (a quick slot) bounce nothing.
    void PlayBounce(int32_t targetKind)
    {
        if (targetKind == 0 || targetKind == 1 || targetKind == 3)
            Count(targetKind == 0   ? "Bounce.inventory"
                  : targetKind == 1 ? "Bounce.characters"
                                    : "Bounce.diamonds_view");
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
    void PlayManaGain()
    {
        Count("ManaGain");
        PlayManaBurst();
    }
    bool IsManaRefreshMarked() const { return m_manaRefresh; }
    int GetRefreshCount(const std::string& name) const;
    int32_t GetCharTimer() const { return m_charTimer; }
    // The HUD's layout, whose objects the game reaches by var (the dimmer "fade_screen1", the
    // mana view "mana_count"); never null, empty when "ui_game" could not be loaded.
    engLayout* GetLayout() const { return Dialog::GetLayout(); }
    // Draws another layout from now on and finds its elements again.
    void SetLayout(std::shared_ptr<engLayout> layout);

    // The HUD's elements and state that the tests and the game look at.
    TaskPriorityPanel* GetTaskPriorityPanel() const { return m_taskPanel.get(); }
    engLayoutHint* GetLayoutHint() const { return m_layoutHint.get(); }
    LayoutHintInGameObj* GetObjectHintBinding() const { return m_objectHint.Get(); }
    // The x scales of "char_h1" and "char_f1" read by Show: a full heart's size.
    float GetHealthHeartScale() const { return m_heartScales[0]; }
    float GetFoodHeartScale() const { return m_heartScales[1]; }

    // The wave bar of the monster waves: shown or hidden, the countdown's seconds (below 0: no
    // countdown) and the share of the bar filled; below 60 s the bar blinks, a full bar plays
    // "wave_bar_eff".
    struct WaveBar
    {
        bool visible = false;
        float seconds = -1.0f;
        float fill = 1.0f;
    };
    void SetWaveBar(bool visible, float seconds, float fill);
    // A skeleton-drawn button finished an animation (the siege button has its own): a press
    // returns to idle, the minimap button's end opens the minimap, the zombie banner goes on to
    // its next animation; the siege button rests in the state its switch led to.
    void OnSpineAnimationEnd(const HashString& animation, const HashString& button);
    void OnSiegeAnimationEnd(const HashString& animation, const HashString& button);
    const WaveBar& GetWaveBar() const { return m_waveBar; }

private:
    static inline EventLogHandler s_eventLogHandler = nullptr;
    // The elements the HUD keeps, found again when its layout changes.
    void FindElements();
    // Request 2 (visible) to the element of the name, when it exists.
    void ThrowVisible(std::string_view name, bool on);
    // The shown text of a text element of the name, when it exists.
    void SetText(std::string_view name, const std::u16string& text);
    // One slot button from its slot's item (the panel's loop, or a single slot's redraw).
    void DrawSlotButton(int32_t button, int32_t slot, bool single);
    // The hearts of health (0) or food (1).
    void UpdateHearts(int which, float value, float maximum);
    // The running game has a dwarf under the player's direct control.
    static bool HasControlledDwarf();
    // "RefreshResourceCount" and "DwarfsInfoChange".
    void OnResourceCountChanged(int resource);
    void OnDwarfsInfoChange() { m_dwarfsInfoRefresh = true; }
    // The steps of the frame update.
    void UpdateDwarfsInfo(float dt);
    void UpdateSelectedToggles();
    void UpdateTrainingToggle();
    void UpdatePage();
    // The click, release and toggle requests.
    void OnClick(const engRequest& request, std::string_view name);
    void OnRelease(const engRequest& request, std::string_view name);
    void OnToggle(const engRequest& request, std::string_view name, bool checked);
    void CallDwarf();
    void CycleSpeed();
    // Plays the animation once on the skeleton-drawn button of the key.
    void PlaySpine(const char* key, const char* animation, bool loop = false);
    // The button's screen point; (0, 0) without it or its parent.
    vec2f ElementScreenPosition(std::string_view name) const;
    void PulseButton(std::string_view name);
    void CreateSpineButtons();
    // The steps of Render.
    void PlaceSelectedMarker();
    void UpdateCraftingMarkers();
    void UpdateTrainingMarkers();
    void PlaceSignCursor();
    void DrawPathArrows();
    void DrawFireflies();
    // Clones of the model added to its parent or the last ones removed until there are count;
    // true when the number changed.
    bool MatchMarkers(std::vector<engLayoutObject*>& markers, engLayoutObject* model, size_t count);
    // Makes and registers the zombie banner at the anchor, drawn with the element.
    void MakeZombieScore(engLayoutObject* anchor, engLayoutObject* drawnWith, bool withEvents);
    // Takes the zombie banner out, hides the meter and clears the shown flag.
    void RemoveZombieMeter();
    // The element's world point in the coordinates of the other element's parent.
    static vec2f InParentOf(const engLayoutObject* element, const vec2f& world);
    void Count(const char* name);
    // The indicators' pieces: a value request, a hint kept and given to the element, an effect
    // started or stopped, a one-shot or repeating timer of the HUD.
    void ThrowValue(std::string_view name, const engRequestParam& value, int32_t which = 0);
    void SetElementHint(std::string_view name, const std::u16string& text);
    void SetEffectPlaying(std::string_view name, bool on);
    void StartHudTimer(const char* name, void (FastPanelDialog::*method)(), float period, bool repeat);
    // The idle and sleeping counts in "dwarfs_info", the idle count beside the population.
    void WriteIdleCounts(int32_t free, int32_t asleep);

    class ItemDrawListener;

    static inline FastPanelDialog* s_current = nullptr;
    int32_t m_page = 0;
    int32_t m_pageShown = 0;
    std::shared_ptr<engLayoutHint> m_layoutHint;
    std::array<int32_t, kSlotCount> m_slots;
    std::array<bool, kSlotCount> m_slotFlags;
    std::array<uint8_t, kSlotCount> m_highlights{};
    bool m_gameDialogOpen = false;
    SafeRef<GameObject> m_selected;
    engLayoutObject* m_takeControl = nullptr;
    engLayoutObject* m_goEat = nullptr;
    engLayoutObject* m_goRest = nullptr;
    engLayoutObject* m_goHome = nullptr;
    engLayoutObject* m_buttons = nullptr;
    int32_t m_chosenSlot = -1;
    bool m_inventoryShown = true;
    bool m_charactersShown = true;
    engLayoutObject* m_waveBarElement = nullptr;
    engLayoutObject* m_waveTimer = nullptr;
    engLayoutObject* m_waveBarEffect = nullptr;
    Ref<LayoutHintInGameObj> m_objectHint;
    SafeRef<GameObject> m_previous;
    bool m_placingSign = false;
    bool m_marksOpen = false;
    int32_t m_marksPage = 0;
    int32_t m_marksPageCount = 1;
    // Not owned: a sign that goes clears its entry.
    std::vector<std::unique_ptr<SafeRef<SignEntity>>> m_marks;
    std::vector<Worker*> m_freeWorkers;
    int32_t m_freeIndex = -1;
    std::array<int32_t, 2> m_badgeCounts{};
    float m_daytimeTimer = 0.0f;
    float m_experienceTimer = 0.0f;
    std::array<int32_t, 2> m_shownGain{};
    engLayoutObject* m_slowWarning = nullptr;
    std::unique_ptr<engParticleEmitterRef> m_firefly;
    std::array<float, 2> m_heartScales{1.0f, 1.0f};
    engLayoutObject* m_buildGroup = nullptr;
    engLayoutObject* m_trainingGroup = nullptr;
    engLayoutObject* m_newSignCursor = nullptr;
    engLayoutObject* m_siegeButton = nullptr;
    // The game clock of the HUD (its summed frame times) when the activity text was last written,
    // and whether it is to be written again.
    float m_clock = 0.0f;
    float m_stateChangeTime = 0.0f;
    bool m_stateChanged = false;
    engLayoutObject* m_minimap = nullptr;
    engLayoutObject* m_minimapBorder = nullptr;
    engLayoutObject* m_closeMinimap = nullptr;
    std::array<float, 8> m_minimapGeometry{};
    engLayoutObject* m_leave = nullptr;
    bool m_dwarfsInfoRefresh = true;
    bool m_manaRefresh = false;
    engLayoutObject* m_dwarfsInfo = nullptr;
    vec2f m_dwarfsInfoPosition{0.0f, 0.0f};
    bool m_itemBadgesDirty = false;
    engLayoutObject* m_training = nullptr;
    std::unique_ptr<TaskPriorityPanel> m_taskPanel;
    engLayoutObject* m_diary = nullptr;
    engLayoutObject* m_events = nullptr;
    vec2f m_diaryPosition{0.0f, 0.0f};
    vec2f m_eventsPosition{0.0f, 0.0f};
    // The values the hearts last showed (-1: draw at the next update) and the activity code of the
    // last activity text.
    std::array<float, 2> m_shownVitals{-1.0f, -1.0f};
    int32_t m_shownActivity = -1;
    // The skeleton-drawn buttons this HUD made, to take out of the registry when it goes.
    std::array<SpineButton*, kSpineButtonCount> m_spineButtons{};

    // What the HUD last showed: the siege hint, its timers, the level, the refresh counts and
    // marks, and the object hints.
    std::u16string m_siegeHintText;
    int32_t m_charTimer = -1;
    int32_t m_manaTimer = -1;
    int32_t m_level = 0;
    std::map<std::string, int, std::less<>> m_refreshes;
    bool m_refreshMark = false;
    bool m_siegeIndicator = false;
    std::map<std::string, std::string> m_objectHints;
    std::array<int32_t, 3> m_experienceBar{};
    int32_t m_experienceGain = 0;
    WaveBar m_waveBar;
    bool m_zombieMeterShown = false;
    // The world overlays: the markers (owned by the layout), the countdown of their bars'
    // refresh, and the path arrows' pictures, loaded when first drawn.
    std::vector<engLayoutObject*> m_craftingMarkers;
    std::vector<engLayoutObject*> m_trainingMarkers;
    float m_markerRefresh = 0.0f;
    struct FlyingIcon
    {
        Ref<Sprite> sprite;
        float age = 0.0f;
        std::function<void()> onArrival;
        // The particle trail that follows the icon ("tail"); none when the effect cannot be loaded.
        std::unique_ptr<engParticleEmitterRef> trail;
    };
    std::vector<FlyingIcon> m_flyingIcons;
    void DrawFlyingIcons();
    void LandFlyingIcons();
    std::unique_ptr<engImage> m_arrowImage;
    std::unique_ptr<engImage> m_arrowAimImage;
    int32_t m_moneyShown = -1;
    std::map<std::string, std::u16string, std::less<>> m_elementHints;
};
