// The viewer of the skeletal-animation catalogue (the application's mode 3): one skeleton instance
// per catalogue entry, shown one at a time, magnified, in the middle of a black screen with
// reference lines and cell squares; the entry, its animation, skin and bone are picked with the
// keyboard or in immediate-mode GUI windows, the mouse zooms and pans, the entry's scale and time
// scale are tuned, its events are listed as they fire, and a scrolling ground can be compared with
// a walk cycle.
#pragma once

#include "Source/Game/render/SpineAnimationEntity.h"
#include "core/BaseString.h"
#include "core/ReferenceCount.h"
#include "core/Vec2.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class SpineAniView : public ReferenceCount
{
public:
    // One catalogue entry: its skeleton file and the instance made of it. The entry's draw scale
    // and time scale, tuned here, are those of the instance's resource.
    struct Entry
    {
        String path;
        Ref<SpineAnimationEntity> instance;

        SpineAnimation* Resource() const { return instance ? instance->GetResource() : nullptr; }
    };

    static constexpr const char* kBackgroundImage = "gfx/level_tiles/BG/sky_day";
    // Windows virtual-key numbers of the keys the viewer takes.
    enum Key : int32_t
    {
        kKeySpace = 0x20,
        kKeyPageUp = 0x21,
        kKeyPageDown = 0x22,
        kKeyEnd = 0x23,
        kKeyHome = 0x24,
        kKeyLeft = 0x25,
        kKeyUp = 0x26,
        kKeyRight = 0x27,
        kKeyDown = 0x28,
        kKeyR = 0x52,
        kKeyS = 0x53,
        kKeyAdd = 0x6B,
        kKeySubtract = 0x6D,
        kKeyOpenBracket = 0xDB,
        kKeyCloseBracket = 0xDD,
    };
    static constexpr float kMinZoom = 0.3f;
    static constexpr float kMaxZoom = 2.5f;

    // A new catalogue and an instance of each of its entries, in the catalogue's order.
    SpineAniView();
    ~SpineAniView() override;
    SpineAniView(const SpineAniView&) = delete;
    SpineAniView& operator=(const SpineAniView&) = delete;

    void Update(float dt);
    void Draw();
    void OnMouse(int32_t kind, int32_t x, int32_t y);
    void OnKey(int32_t key, bool down);
    void OnCharacter(int32_t character);

    // Ignored for an index out of range or already current; otherwise that entry with its first
    // animation and its starting skin (1 with two or more skins, else 0).
    void SelectInstance(int32_t index);
    void PlayAnimation(int32_t index);
    void SelectSkin(int32_t index);
    // The entries whose path contains the filter (case-sensitive; all for an empty filter).
    std::vector<int32_t> FilteredEntries() const;
    void SetFilter(const char* text);

    int32_t GetCurrentInstance() const { return m_current; }
    int32_t GetCurrentAnimation() const { return m_animation; }
    int32_t GetCurrentSkin() const { return m_skin; }
    const vec2f& GetPan() const { return m_pan; }
    int32_t GetEventsScroll() const { return m_eventsScroll; }
    int32_t GetGroundSpeed() const { return m_groundSpeed; }
    float GetGroundOffset() const { return m_groundOffset; }
    bool HasGroundTicks() const { return m_groundTicks != 0; }
    const String& GetSelectedBone() const { return m_selectedBone; }
    void SelectBone(const String& bone) { m_selectedBone = bone; }
    const std::vector<Entry>& GetEntries() const { return m_entries; }
    const std::vector<std::string>& GetSkinNames() const { return m_skinNames; }
    const std::vector<std::string>& GetAnimationNames() const { return m_animationNames; }

private:
    void Start();
    // The names of the current instance and its starting skin.
    void RefreshNames();
    Entry* Current();
    void Windows();
    void RandomLook();

    int32_t m_background = -1;
    std::vector<Entry> m_entries;
    int32_t m_current = 0;
    int32_t m_animation = 0;
    int32_t m_skin = 1;
    vec2f m_pan{0.0f, 0.0f};
    int32_t m_eventsScroll = 0;
    vec2i m_lastDrag{0, 0};
    std::vector<std::string> m_skinNames;
    std::vector<std::string> m_animationNames;
    uint8_t m_groundTicks = 0;
    int32_t m_groundSpeed = 50;
    float m_groundOffset = 0.0f;
    String m_selectedBone;
    std::array<char, 128> m_filter{};
};
