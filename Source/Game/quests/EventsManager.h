// The in-game event log: the current notification events, shown as a column of entries in the
// HUD's layout (one entry per kind, with its title and counter). It replaces an older event by an
// equal newer one, ages the events and drops the expired ones, redraws the column when something
// changed (a sound and a pop-in for a newly shown kind) and, on a click of an entry, moves the
// camera to the newest event of the kind and runs its action.
#pragma once

#include "Source/Game/quests/InfoEvent.h"
#include "core/ReferenceCount.h"
#include "core/Singleton.h"
#include "framework/layout/engLayoutAnimation.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class engLayout;
class engRequest;

class EventsManager : public IInstance<EventsManager>
{
public:
    // Height of the column when the layout has no "events" object.
    static constexpr float kDefaultColumnHeight = 450.0f;

    // A log without a layout: it keeps its events and counters but draws nothing, and says so on
    // screen (the running game binds the HUD's layout).
    EventsManager();
    // The log of a game, drawing into the layout (null: as above, without the message).
    explicit EventsManager(std::shared_ptr<engLayout> layout);

    // Lists the event: null is ignored; a disabled log, and a "build_house" event before any block
    // was built since the program started, drop it; the first listed event of its kind that
    // Equals it is replaced.
    void AddEvent(InfoEvent* event);
    // Removes every event of the kind, keeping the order of the others.
    void RemoveKind(int32_t kind);
    // Active events of the kind whose cell is in view; 0 when owner is null.
    int32_t CountOnScreen(int32_t kind, const void* owner) const;
    // The kind of that name without regard to case; 0 when none.
    static int32_t KindByName(std::string_view name);
    static int32_t FindKind(const String& name) { return KindByName(name.c_str()); }
    void SetEnabled(bool on) { m_enabled = on; }
    bool IsEnabled() const { return m_enabled; }
    // A click on the entry whose object is the request's sender (named after its kind).
    void OnClick(const engRequest& request);
    // The player clicks the entry of the kind: the newest active event of the kind moves the
    // camera to its cell (none for (0, 0)), turns inactive until "eventrepeat" seconds passed,
    // and runs its action. False when no active event of the kind is listed.
    bool OpenNewest(int32_t kind);
    // The per-frame update: the events' own hooks, ageing, expiry, re-activation and grace,
    // then the column when it is out of date.
    void UpdateList(float dt);

    // Set by the frame after the first full world update.
    void MarkFirstUpdate();
    bool IsFirstUpdateDone() const { return m_firstUpdateDone; }

    const std::vector<Ref<InfoEvent>>& GetEvents() const { return m_events; }
    engLayout* GetLayout() const { return m_layout.get(); }
    // What the column shows since its last redraw: each kind's counter and title key, and the
    // kinds in display order.
    int32_t GetCounter(int32_t kind) const;
    const std::string& GetTitleKey(int32_t kind) const;
    const std::vector<int32_t>& GetDisplayOrder() const { return m_order; }
    bool IsUpToDate() const { return m_upToDate; }

private:
    struct KindState
    {
        int32_t counter = 0;
        std::string titleKey;
    };
    void RemoveAt(size_t index);
    void RedrawColumn();
    void DrawColumn();
    void ShowEntry(int32_t kind, class engLayoutObject& entry);

    std::vector<Ref<InfoEvent>> m_events;
    bool m_enabled = true;
    bool m_upToDate = false;
    bool m_firstUpdateDone = false;
    std::shared_ptr<engLayout> m_layout;
    std::array<KindState, InfoEvent::kKindCount> m_kinds{};
    std::vector<int32_t> m_order;
    // The pop-in of an entry being built, which the layout copies as it starts it: built again
    // in the same storage each time.
    engLayoutAnimation m_pop;
};
