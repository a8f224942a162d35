// The campaign's level choice on the layout "choose_level": a starry sky with the planet of one
// level, arrows that page through the six levels of a save slot (the planet slides out and the
// next one in), the shown level's summary (number and name, size, planet type, humidity,
// landscape, fauna, difficulty, play time of its saved world) and the buttons that start it anew,
// continue its saved world or replay it. After a won level the next level is opened, and the
// window slides to it and plays its padlock's unlock.
#pragma once

#include "Source/Game/hud/Dialog.h"
#include "Source/Game/menus/LevelEntry.h"
#include "Source/Game/menus/PlanetIcon.h"

#include <cstdint>
#include <string>
#include <vector>

class ChooseLevelDialog : public Dialog
{
public:
    // The levels of the row, the two extra levels last.
    static constexpr int32_t kLevelCount = 6;
    static constexpr const char* kPlanetIconsFile = "data/planet_icons.xml";
    static constexpr const char* kTempleLevelFile = "levels/temple_world.xml";
    static constexpr const char* kLonelyMountainFile = "levels/lonely_mountain.xml";
    static constexpr const char* kPictureFolder = "gfx\\ui\\choose_level\\";
    static constexpr const char* kNextPlanetTimer = "nextPlanetTimer";
    static constexpr float kNextPlanetDelay = 1.0f;

    // Sizes the sky and the star strips to the screen.
    ChooseLevelDialog();
    ~ChooseLevelDialog() override;

    bool CanBeShown() const override { return true; }
    // Fills the window for the slot (the profile's current slot while none is set): the planet
    // pictures and the levels read again, the shown level written into the layout.
    void Show() override;
    // Completed clicks on "next", "prev", "start", "continue" and "replay"; "ok" after "start".
    uint32_t OnRequest(const engRequest& request) override;
    // The slides' second halves, the end of a slide and the padlock's unlock, then the base.
    uint32_t Update(float dt) override;

    // Writes the shown level into the layout; nothing when the position is outside the list.
    void RefreshLevelInfo();
    // The shown level's planet picture and padlock.
    void ShowPlanet();
    // Opens the level after the shown one when the current game's level is the highest opened
    // one + 1 (the header is written again and "nextPlanetTimer" slides to it a second later).
    void UnlockNextLevel();
    // The list read again from the slot, the layout refreshed: the running game's reload.
    void Reload();

    // The planet pictures of "data/planet_icons.xml"; without the file the list stays empty and
    // the error is logged.
    void LoadPlanetIcons();
    // The six levels read again for the slot; may move the position to the header's level.
    void LoadLevels();
    void ClearLevels();

    // The picture path of the first rule that fits the entry, the rules naming its planet type
    // exactly tried first (the later of them first); empty when none fits.
    static std::string ChoosePicture(const std::vector<PlanetIcon>& icons, const LevelEntry& entry);
    // A saved world's play time in whole seconds; 0 for a value that is no number, negative or
    // too large for a 32-bit count.
    static int32_t ElapsedSeconds(float elapsed);
    // A number with at least two digits ("%1" from 10 on, "0%1" below).
    static std::u16string TwoDigits(int32_t value);

    int32_t GetSlot() const { return m_slot; }
    void SetSlot(int32_t slot) { m_slot = slot; }
    int32_t GetPosition() const { return m_position; }
    const std::vector<LevelEntry>& GetLevels() const { return m_levels; }
    const std::vector<PlanetIcon>& GetPlanetIcons() const { return m_icons; }
    // The entry at the position, or null.
    const LevelEntry* GetShownEntry() const;
    bool IsSliding() const { return m_slideNext || m_slidePrev; }

private:
    void SlideToNext();
    void SlideToPrevious();
    // The outgoing half of a slide: to the offset, over the time.
    void SlideOut(float offset, float seconds, float starSpeed);
    // The incoming half: from the base centre moved by the offset, over the time.
    void SlideIn(float offset, float seconds);
    void FinishSlide();
    void OnNextPlanetTimer();
    void StartLevel();
    void ContinueLevel();
    void FillEntry(LevelEntry& entry) const;

    std::vector<PlanetIcon> m_icons;
    std::vector<LevelEntry> m_levels;
    int32_t m_position = 0;
    int32_t m_slot = -1;
    vec2f m_planetBaseScale{1.0f, 1.0f};
    vec2f m_planetBaseCentre{0.0f, 0.0f};
    bool m_slideNext = false;
    bool m_slidePrev = false;
    bool m_afterSlide = false;
};
