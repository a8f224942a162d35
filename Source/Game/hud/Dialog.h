// The base of every window of the running game.
// Stand-in: shown flag, the screen state it was opened over, its result with the result hook and
// listener; layouts, the show and
// hide animations, the game-object part, drawing and drag and drop come with the HUD's dialog base.
#pragma once

#include "Source/Game/hud/DialogDrag.h"
#include "core/BaseString.h"
#include "core/HashString.h"
#include "core/ReferenceCount.h"

#include <cstdint>
#include <functional>
#include <utility>

class Dialog : public ReferenceCount, public DialogDrag
{
public:
    // A hidden dialog on the named layout, registered with the dialog manager.
    explicit Dialog(const String& layoutName);
    ~Dialog() override;
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    virtual void SetShown(bool shown) { m_shown = shown; }
    // Whether the window can be shown and answered: false for a window whose screen is not built
    // yet, which draws nothing and takes no input (the game closes it at once rather than leave
    // the player in front of an invisible window).
    virtual bool CanBeShown() const { return false; }
    bool IsShown() const { return m_shown; }
    // Hides the dialog and gives the game back the screen state it was opened over.
    virtual void Close();
    // The key while the dialog is shown; true when it took it.
    virtual bool OnKey(int32_t key, bool pressed)
    {
        (void)key, (void)pressed;
        return false;
    }
    // The key as the game hands it to the dialogs of its text-taking slots (the chat and the
    // network set-up) before any other dialog sees it; true when the dialog took it.
    virtual bool OnTextKey(int32_t key, bool pressed)
    {
        (void)key, (void)pressed;
        return false;
    }
    // Typed text while the dialog is shown.
    virtual void OnTextInput(int32_t character) { (void)character; }
    // A pointer event (the engine's pointer kind, screen position) while the dialog is shown;
    // true when the dialog took it. Stand-in: without a layout (the menus give
    // each one) a dialog takes none.
    virtual bool OnPointer(int32_t kind, int32_t x, int32_t y)
    {
        (void)kind, (void)x, (void)y;
        return false;
    }
    // The hash of the result name the dialog answers this frame ("ok", "cancel" ...); 0 for none.
    virtual uint32_t Update(float dt);
    virtual void Draw() {}

    // The screen state of the game when the dialog was opened, given back by Close.
    void SetStateTag(int32_t state) { m_stateTag = state; }
    int32_t GetStateTag() const { return m_stateTag; }
    const String& GetLayoutName() const { return m_layoutName; }
    // Makes the dialog answer the result at its next update (then nothing again).
    void SetResult(const HashString& result) { m_result = result.Hash(); }
    // Told of every result the update answers, before the listener and before the owner sees it;
    // nothing here.
    virtual void OnResult(uint32_t result) { (void)result; }
    // Called with the dialog and each result the update answers, after OnResult. The listener
    // lives as long as the dialog: a dialog released unanswered never calls it.
    using ResultListener = std::function<void(Dialog*, uint32_t)>;
    void SetResultListener(ResultListener listener) { m_resultListener = std::move(listener); }

private:
    String m_layoutName;
    bool m_shown = false;
    int32_t m_stateTag = 0;
    uint32_t m_result = 0;
    ResultListener m_resultListener;
};
