// The base of every window of the game: it owns a screen layout loaded by name, shows it with a
// short animation, turns the layout's requests (button clicks and other element events) into a
// result its owner polls every frame, carries small controls and child panels, and joins in
// drag and drop between dialogs. Every dialog registers with the dialog manager, which stacks,
// draws and feeds them.
#pragma once

#include "Source/Game/hud/DialogDrag.h"
#include "core/BaseString.h"
#include "core/HashString.h"
#include "core/ReferenceCount.h"
#include "core/Vec2.h"
#include "framework/layout/engRequest.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class engLayout;
class engLayoutButton;
class engLayoutObject;
class engRequest;

// A small control a dialog builds over one of its layout elements.
class IUIElement
{
public:
    virtual ~IUIElement() = default;
    // A layout request; the answer is not used.
    virtual bool OnRequest(const engRequest& request) = 0;
    // Whether the control's layout element has the name.
    virtual bool HasName(std::string_view name) const = 0;
    virtual int32_t GetValue() const = 0;
    virtual void SetValue(int32_t value) = 0;
    virtual void Update(float dt) = 0;
};

// Extends a dialog: told when it shows, of every update, of every layout request and of pointer
// events.
class IDialogBehaviour
{
public:
    virtual ~IDialogBehaviour() = default;
    virtual void OnShow() {}
    // Every update of the shown dialog, with the frame time.
    virtual void Update(float dt) { (void)dt; }
    // A layout request; the answer is not used.
    virtual bool OnRequest(const engRequest& request)
    {
        (void)request;
        return false;
    }
    // True when the behaviour handled the event.
    virtual bool OnPointer(int32_t kind, int32_t x, int32_t y)
    {
        (void)kind, (void)x, (void)y;
        return false;
    }
};

class Dialog : public ReferenceCount, public DialogDrag
{
public:
    // Open modes.
    static constexpr int32_t kOpenPlain = 0;
    static constexpr int32_t kOpenSlide = 1;

    // A hidden dialog on the named layout, registered with the dialog manager. animate: Show fades
    // (and slides) the layout in. cached: the layout comes from, and stays in, the manager's cache
    // of layouts shared by name. A layout that cannot be loaded leaves the dialog with an empty
    // one that is never drawn.
    explicit Dialog(const String& layoutName, bool animate = false, bool cached = false);
    // A dialog of its own on a copy of the named layout's template (DialogManager::CopyLayout):
    // a window opened again and again reads its file once.
    struct FromTemplate
    {
    };
    Dialog(const String& layoutName, bool animate, FromTemplate);
    ~Dialog() override;
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    // Opens the dialog: shown and active, centred, animated in with the animate flag. On a shown
    // dialog it only clears the pending result.
    virtual void Show();
    // A layout request; the result it produces, or 0.
    virtual uint32_t OnRequest(const engRequest& request)
    {
        (void)request;
        return 0;
    }
    // Advances the dialog one frame; the hash of the result name it answers ("ok", "cancel" ...),
    // 0 for none. A hidden or disabled dialog answers 0 and keeps its pending result.
    virtual uint32_t Update(float dt);
    // A pointer event (the engine's pointer kind, screen position); true when the dialog took it.
    virtual bool OnPointer(int32_t kind, int32_t x, int32_t y);
    // A key: Return answers "ok" and Escape "cancel" at the next update. True when it gave a
    // result.
    virtual bool OnKey(int32_t key, bool pressed);
    // The dialog is on top of the stack again: the pending result is dropped.
    virtual void OnActivated() { m_pendingResult = 0; }
    // Clears the shown flag, gives the game back the screen state the dialog was opened over and
    // returns the tag.
    virtual int32_t Hide();
    // From now on the update answers "cancel" while the dialog is shown and enabled.
    virtual void Close() { m_closed = true; }
    // Fits the layout to the screen and moves the anchor elements to the screen's edges.
    virtual void Realign();
    // Refreshes every element of the layout (after a change of language).
    virtual void RefreshLayout();
    // Told of every result the dialog produces; nothing here.
    virtual void OnResult(uint32_t result) { (void)result; }
    // Draws the layout and the child panels while shown.
    virtual void Draw();

    // Sets the shown flag without Show's other steps; showing makes the dialog active too, so that
    // a dialog shown this way takes input like one opened with Show.
    virtual void SetShown(bool shown);
    // Whether the window can be shown and answered: false for a window whose screen is not built
    // yet, which draws nothing and takes no input (the game closes it at once rather than leave
    // the player in front of an invisible window).
    virtual bool CanBeShown() const { return false; }
    // The key as the game hands it to the dialogs of its text-taking slots (the chat and the
    // network set-up) before any other dialog sees it; true when the dialog took it.
    virtual bool OnTextKey(int32_t key, bool pressed)
    {
        (void)key, (void)pressed;
        return false;
    }
    // Typed text (one 16-bit code unit) while enabled.
    virtual void OnTextInput(int32_t character);

    bool IsShown() const { return m_shown; }
    bool IsActive() const { return m_active; }
    void SetActive(bool active) { m_active = active; }
    bool KeepsActive() const { return m_keepsActive; }
    void SetKeepsActive(bool keep) { m_keepsActive = keep; }
    bool IsEnabled() const { return m_enabled; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsClosed() const { return m_closed; }
    bool IsCached() const { return m_cached; }
    void SetPreloadOnShow(bool preload) { m_preloadOnShow = preload; }
    void SetOpenMode(int32_t mode) { m_openMode = mode; }
    void SetSlideStart(const vec2f& point) { m_slideStart = point; }
    void SetSlideTime(float seconds) { m_slideTime = seconds; }
    int32_t GetOpenMode() const { return m_openMode; }
    const vec2f& GetSlideStart() const { return m_slideStart; }
    float GetSlideTime() const { return m_slideTime; }

    // A free value of the owner: the running game keeps the screen state the dialog was opened
    // over in it.
    void SetTag(int32_t tag) { m_tag = tag; }
    int32_t GetTag() const { return m_tag; }
    void SetStateTag(int32_t state) { m_tag = state; }
    int32_t GetStateTag() const { return m_tag; }

    const String& GetLayoutName() const { return m_layoutName; }
    // Never null; empty (nothing drawn, no element found) when the file could not be loaded.
    engLayout* GetLayout() const { return m_layout.get(); }
    // The layout as a shared reference, for a helper that draws into it while the dialog lives.
    const std::shared_ptr<engLayout>& GetSharedLayout() const { return m_layout; }
    // The first element of the name, through the layout's name index; null when there is none.
    engLayoutObject* FindElement(std::string_view name) const;
    // Sends the element the request of kind 9 + kindOffset with the localised text of the key
    // (offset 0 sets a text element's text); an unknown element is logged by the layout.
    void SetElementTextKey(std::string_view name, const std::string& key, int32_t kindOffset = 0);

    // Makes the dialog answer the result at its next update, told to OnResult and the listener
    // as a request's result is.
    void SetResult(const HashString& result) { m_queuedResult = result.Hash(); }
    // Drops a result not yet answered (one SetResult made or one pending).
    void ClearResult()
    {
        m_queuedResult = 0;
        m_pendingResult = 0;
    }
    // Called with the dialog and each result a request or SetResult produces, after OnResult. The
    // listener lives as long as the dialog: a dialog released unanswered never calls it.
    using ResultListener = std::function<void(Dialog*, uint32_t)>;
    void SetResultListener(ResultListener listener) { m_resultListener = std::move(listener); }

    // Appends a child panel, shows it and returns it; the dialog owns it from then on.
    Dialog* AddChild(Dialog* child);
    void CloseChildren();
    size_t GetChildCount() const { return m_children.size(); }
    // The child panel at the index, in the order added; null past the end.
    Dialog* GetChild(size_t index) const { return index < m_children.size() ? m_children[index].Get() : nullptr; }
    // Appends a control and returns it; the dialog owns it.
    IUIElement* AddUIElement(IUIElement* element);
    // Deletes the first control of the name.
    void RemoveUIElement(std::string_view name);
    // The value of the first control of the name; 0 when none has it.
    int32_t GetUIElementValue(std::string_view name) const;
    void SetUIElementValue(std::string_view name, int32_t value);
    size_t GetUIElementCount() const { return m_controls.size(); }
    IUIElement* GetUIElement(size_t index) const
    {
        return index < m_controls.size() ? m_controls[index].get() : nullptr;
    }
    // Appends a behaviour and returns it; the dialog owns it.
    IDialogBehaviour* AddBehaviour(IDialogBehaviour* behaviour);

    // Sets the layout's scale to (s, s) and centres it on the screen.
    void SetScale(float scale);
    // Whether an element below root (the whole layout when null) hit by the point has exactly the
    // name.
    bool IsPointOnElement(const vec2i& point, std::string_view name, engLayoutObject* root = nullptr) const;
    // Checks the button and unchecks the other buttons of its parent.
    void CheckRadioButton(engLayoutButton* button);
    // Unchecks every button of the group but the spared one.
    void UncheckOtherButtons(engLayoutObject* group, engLayoutButton* spared);
    void UncheckOtherButtons(std::string_view group, engLayoutButton* spared);

protected:
    // Places the layout in the middle of the screen.
    void Centre();
    // Draws another layout from now on (null leaves an empty one); the pending requests of the old
    // one go with it.
    void ReplaceLayout(std::shared_ptr<engLayout> layout);
    // Takes back a Close: the update answers again (for a dialog that stays for the whole game).
    void ClearClosed() { m_closed = false; }

private:
    // What every constructor does once the layout is there.
    void Register();
    // OnResult, then the listener.
    uint32_t Answer(uint32_t result);

    String m_layoutName;
    // Shared with the manager's cache when the cache flag is set.
    std::shared_ptr<engLayout> m_layout;
    bool m_cached = false;
    bool m_animate = false;
    bool m_shown = false;
    bool m_active = false;
    bool m_keepsActive = false;
    bool m_enabled = true;
    bool m_closed = false;
    bool m_preloadOnShow = true;
    int32_t m_openMode = kOpenPlain;
    vec2f m_slideStart{0, 0};
    float m_slideTime = 0;
    int32_t m_tag = 0;
    uint32_t m_pendingResult = 0;
    uint32_t m_queuedResult = 0;
    engLayoutObject* m_shade = nullptr;
    ResultListener m_resultListener;
    std::vector<std::unique_ptr<IUIElement>> m_controls;
    std::vector<Ref<Dialog>> m_children;
    std::vector<std::unique_ptr<IDialogBehaviour>> m_behaviours;
    // The storage of the events the last update popped, for the next update to pop into.
    engRequest m_popped;
};
