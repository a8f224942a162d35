// The banners in the middle of the screen: a skeleton animation with a skin that plays its start
// animation, and a line of text that fades in, stays and fades out; banners asked for while one
// shows wait in a queue (when forced) and follow one after another. The banner is the object
// "NetMessage" of the running game's "ui_fade" layout, with a skeleton object "spine" and a text
// object "text".
#pragma once

#include "core/BaseString.h"
#include "core/Singleton.h"

#include <cstdint>
#include <string>
#include <vector>

class engLayout;

class SpineScreenMessage : public IInstance<SpineScreenMessage>
{
public:
    static constexpr const char* kObjectName = "NetMessage";
    static constexpr const char* kSpineName = "spine";
    static constexpr const char* kTextName = "text";
    static constexpr const char* kTimerName = "end";
    // The request that sets a text object's text.
    static constexpr int32_t kTextRequest = 9;
    // The text fades in after this delay over this time, and out over the last 0.3 s; the banner
    // ends this long after its duration.
    static constexpr float kFadeInDelay = 0.6f;
    static constexpr float kFadeInTime = 0.5f;
    static constexpr float kFadeOutTime = 0.3f;
    static constexpr float kEndAfter = 0.5f;

    struct Message
    {
        std::string skin;
        std::string animation;
        std::u16string text;
        float duration = 0.0f;
    };

    // The layout the banners live in, read once when the banner object is made (the running game
    // installs the reading of its "ui_fade" layout). Null shows no banner but keeps its time.
    using LayoutSource = engLayout* (*)();
    static void SetLayoutSource(LayoutSource source) { s_layoutSource = source; }
    static LayoutSource GetLayoutSource() { return s_layoutSource; }

    SpineScreenMessage();
    ~SpineScreenMessage() override;

    // Shows the banner now when none shows; otherwise a forced one waits in the queue (once: the
    // same skin, animation and text showing or waiting are not queued again) and any other is
    // dropped.
    void Show(const std::string& skin, const std::string& animation, const std::u16string& text, float duration,
              bool force);
    // Starts the oldest waiting banner when none shows.
    void Update(float dt);
    // The end of the banner: its skeleton plays the end animation, the next may start.
    void OnEnd();

    bool IsShowing() const { return m_showing != 0; }
    const std::string& GetAnimation() const { return m_animation; }
    const std::string& GetSkin() const { return m_skin; }
    const std::u16string& GetText() const { return m_text; }
    const std::vector<Message>& GetQueue() const { return m_queue; }
    engLayout* GetLayout() const { return m_layout; }

private:
    uint8_t m_showing = 0;
    std::string m_animation;
    std::string m_skin;
    std::u16string m_text;
    std::vector<Message> m_queue;
    engLayout* m_layout = nullptr;

    static inline LayoutSource s_layoutSource = nullptr;
};
