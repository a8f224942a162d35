// The settings of a biome expedition (layout "ui_multiplayer"): whether a partner may come as a
// friend ("coop"), as an opponent ("pvp") or both, whether to invite a friend instead of searching
// ("invite_friend"), and the game modes the search tries, as tiles in their order: a tile is
// dragged to another slot to reorder the modes and its "dis" button enables or disables it. One
// kind of match always stays ticked and one mode always enabled; the order and the enabled flags
// are written back to the game modes at most every 0.2 s after a change. The pvp and coop choices
// are kept for the next opening.
#pragma once

#include "Source/Game/hud/Dialog.h"

#include <array>
#include <vector>

class engLayoutObject;

class MultiplayerSettingsDialog : public Dialog
{
public:
    static constexpr float kWriteBackSeconds = 0.2f;
    static constexpr float kDraggedScale = 1.1f;
    // Options by index: 0 pvp, 1 coop, 2 invite a friend.
    static constexpr size_t kOptionPvp = 0;
    static constexpr size_t kOptionCoop = 1;
    static constexpr size_t kOptionInvite = 2;

    MultiplayerSettingsDialog();

    bool GetOption(size_t index) const;
    void SetOption(size_t index, bool on);
    // The choices the next window starts with.
    static bool& SavedPvp() { return s_savedPvp; }
    static bool& SavedCoop() { return s_savedCoop; }

    void Show() override;
    uint32_t OnRequest(const engRequest& request) override;
    uint32_t Update(float dt) override;
    bool OnPointer(int32_t kind, int32_t x, int32_t y) override;
    void Draw() override;

    // A tile: the position of its mode in the mode list and its layout object.
    struct Tile
    {
        int32_t mode = 0;
        engLayoutObject* object = nullptr;
    };
    const std::vector<Tile>& GetTiles() const { return m_tiles; }
    const std::vector<vec2f>& GetSlots() const { return m_slots; }
    const engLayoutObject* GetDragged() const { return m_dragged; }
    bool IsChanged() const { return m_changed; }

private:
    void BuildModeList();
    void ApplyCheckboxes();
    // The dragged tile, now at the point, takes the slot under it (the end outside every slot).
    void ReorderDragged(const vec2i& at);
    int32_t IndexOf(const engLayoutObject* tile) const;
    bool IsDisableButton(const engLayoutObject* object) const;
    void ToggleTile(int32_t index);

    static inline bool s_savedPvp = true;
    static inline bool s_savedCoop = true;
    std::vector<vec2f> m_slots;
    engLayoutObject* m_dragged = nullptr;
    engLayoutObject* m_example = nullptr;
    engLayoutObject* m_items = nullptr;
    std::vector<Tile> m_tiles;
    float m_changeTimer = 0.0f;
    bool m_changed = false;
    bool m_pvp = true;
    bool m_coop = true;
    bool m_invite = false;
};
