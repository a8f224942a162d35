// Lets a creature or device speak: Say with a key shows, for a configured time, either a
// localised text in a speech hint that follows the object, or a picture in a cloud drawn over it.
// Which texts or pictures belong to a key is configured per object.
#pragma once

#include "Source/Game/objects/GameBehaviour.h"
#include "core/BaseString.h"
#include "core/Vec2.h"

#include <cstdint>
#include <memory>
#include <vector>

class engImage;

// One configured utterance.
struct SpeechItem
{
    String key;
    bool isImage = false;
    // Localisation keys of a text item, picture names of a picture item; one is picked at random.
    std::vector<String> values;
    float duration = 0.0f;
};

class UISpeakerBehaviour : public GameBehaviour
{
public:
    // The cloud is this wide (world units) and keeps its picture's proportions.
    static constexpr float kCloudWidth = 50.0f;
    // The picture inside the cloud is this wide (screen units at zoom 1).
    static constexpr float kIconWidth = 30.0f;

    UISpeakerBehaviour();
    ~UISpeakerBehaviour() override;

    // "offset" and the items of the configuration: each child element of "items" is one, a
    // "text" element a text item ("local" its first value), any other a picture item ("file");
    // "key", "duration" (seconds, default 0) and child elements' "value" attributes as further
    // values.
    void Awake() override;
    // Ends the current utterance, then starts the first item of the key: nothing for an unknown
    // key or an item without values. A text item shows its localised text in a speech hint at the
    // object; a picture item loads its picture (and the cloud named by "cloud_image" once).
    void Say(const String& key);
    // Ends the utterance once its time has run (an item of duration 0 at the first update), and
    // keeps the hint 50 units below the object's point.
    void Update(float dt) override;
    // While a picture utterance runs, map details are shown, the object is in view and its cell
    // is not hidden: queues the cloud with its picture into the overlay layer.
    void Render() override;

    const std::vector<SpeechItem>& GetItems() const { return m_items; }
    // The index of the item being shown; -1 while silent.
    int32_t GetCurrent() const { return m_current; }
    int32_t GetHintId() const { return m_hintId; }
    float GetElapsed() const { return m_elapsed; }
    engImage* GetCloudImage() const { return m_cloudImage.get(); }
    engImage* GetIconImage() const { return m_iconImage.get(); }
    const vec2f& GetOffset() const { return m_offset; }

private:
    // The object's world position plus the offset.
    vec2f SpeakerPoint() const;
    void EndUtterance();
    // The cloud and its picture at the point (camera offset already added).
    void DrawCloud(const vec2f& point, const vec2f& lightPoint) const;

    std::vector<SpeechItem> m_items;
    int32_t m_current = -1;
    int32_t m_hintId = -1;
    float m_elapsed = 0.0f;
    float m_duration = 0.0f;
    std::unique_ptr<engImage> m_cloudImage;
    std::unique_ptr<engImage> m_iconImage;
    vec2f m_offset{0.0f, 0.0f};
};
