// The event log.
#include "Source/Game/quests/EventsManager.h"

#include "Source/Game/hud/FastPanelDialog.h"
#include "Source/Game/hud/Messager.h"
#include "Source/Game/quests/QuestsHost.h"
#include "Source/Game/render/Frustum.h"
#include "Tarnex/portable/Portable.h"
#include "core/Config.h"
#include "core/UpdateTrace.h"
#include "framework/engLocal.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutAnimation.h"
#include "framework/layout/engLayoutText.h"
#include "framework/layout/engRequest.h"

#include <algorithm>
#include <cstddef>
#include <typeinfo>

namespace
{
// Kind numbers index InfoEvent's kind table, so these two must stay in step with it.
constexpr int32_t kBuildHouseKind = 1;
constexpr int32_t kTaskNewKind = 7;
// The start times of the task_new entry's pulses after its pop-in.
constexpr float kTaskPulses[] = {2.0f, 5.0f, 8.0f, 11.0f, 14.0f, 17.0f};

// A released entry of the HUD's event column goes to the current log.
void OnHudRequest(const engRequest& request)
{
    if (EventsManager* log = EventsManager::InstanceIfExists())
        log->OnClick(request);
}
// The initializer installs the handler during static initialization. The handler looks up the log
// at each request, so it does not depend on when the log is made or destroyed.
const bool s_hudHandlerInstalled = (FastPanelDialog::SetEventLogHandler(&OnHudRequest), true);

bool SameNoCase(std::string_view a, std::string_view b)
{
    // Only the ASCII letters A to Z are folded; other bytes must match exactly.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

void AddScaleStep(engLayoutAnimation& animation, const char* easing, bool fromZero, float end, float delay, float time)
{
    engLayoutAnimation::Value* track = animation.AddTrack(engLayoutAnimation::kScale, easing);
    if (!track)
        return;
    if (fromZero)
        track->SetBegin(0.0f);
    track->SetEnd(end);
    track->SetDelay(delay);
    track->SetTime(time);
}

// The column sends its entries' texts every frame: a plain text that already shows the text is
// left alone rather than laid out again to the same result.
void SetObjectText(engLayout& layout, const std::string& name, std::u16string text)
{
    // The exact type is required, so an object of a class derived from engLayoutText always gets
    // the request.
    if (const engLayoutObject* object = layout.FindObject(name); object && typeid(*object) == typeid(engLayoutText))
        if (static_cast<const engLayoutText*>(object)->HasArgument(1, text))
            return;
    layout.ThrowRequest(engLayoutObject::kRequestCustom, name, engRequestParam(std::move(text)));
}
} // namespace

// Without a layout the log still keeps its events, counters and titles; only the drawing is left
// out.
EventsManager::EventsManager() : EventsManager(nullptr)
{
    Messager::AddMessage(String("Error: Can`t use an empty constructor of EventsManager"), -1, -1);
}

EventsManager::EventsManager(std::shared_ptr<engLayout> layout) : m_layout(std::move(layout))
{
    // The order holds a kind at most once, so this capacity is enough for every redraw without
    // growing.
    m_order.reserve(InfoEvent::kKindCount);
}

void EventsManager::AddEvent(InfoEvent* event)
{
    if (!event)
        return;
    // The reference is taken before the checks, so that a notice refused below is released on
    // return.
    Ref<InfoEvent> keep(event);
    if (!m_enabled || (event->GetKind() == kBuildHouseKind && !QuestsHost::Get().HasBlockBeenBuilt()))
        return;
    // An equal older notice makes way for the new one, which goes to the end as the newest. Kinds
    // are compared first because an Equals may not look at them, as the battle notice's does not.
    // Only the first match is removed.
    for (size_t i = 0; i < m_events.size(); ++i)
        if (m_events[i]->GetKind() == event->GetKind() && m_events[i]->Equals(*event))
        {
            RemoveAt(i);
            break;
        }
    m_events.push_back(keep);
    m_upToDate = false;
}

void EventsManager::RemoveAt(size_t index)
{
    // Erasing keeps the order of the others, on which the search for the newest relies. The index
    // must be within the list.
    m_events.erase(m_events.begin() + static_cast<std::ptrdiff_t>(index));
    m_upToDate = false;
}

void EventsManager::RemoveKind(int32_t kind)
{
    const auto end = std::remove_if(m_events.begin(), m_events.end(),
                                    [kind](const Ref<InfoEvent>& event) { return event->GetKind() == kind; });
    m_events.erase(end, m_events.end());
    m_upToDate = false;
}

int32_t EventsManager::CountOnScreen(int32_t kind, const void* owner) const
{
    const Frustum* view = Frustum::InstanceIfExists();
    // The owner only has to be non-null: events about other subjects are counted as well.
    if (!owner || !view)
        return 0;
    int32_t count = 0;
    for (const Ref<InfoEvent>& event : m_events)
        if (event->GetKind() == kind && event->IsActive() && view->IsCellVisible(event->GetCell()))
            ++count;
    return count;
}

int32_t EventsManager::KindByName(std::string_view name)
{
    for (int32_t kind = 0; kind < InfoEvent::kKindCount; ++kind)
        if (SameNoCase(InfoEvent::Kind(kind)->name, name))
            return kind;
    // An unknown name gives 0, which is also a real kind, so the caller cannot tell the two apart.
    return 0;
}

void EventsManager::OnClick(const engRequest& request)
{
    if (!request.sender)
        return;
    // Entries in the layout are named after their kinds. The loop does its own search so that an
    // unknown name does nothing, where KindByName would give kind 0.
    const std::string_view name = request.sender->GetName();
    for (int32_t kind = 0; kind < InfoEvent::kKindCount; ++kind)
        if (SameNoCase(InfoEvent::Kind(kind)->name, name))
        {
            OpenNewest(kind);
            return;
        }
}

bool EventsManager::OpenNewest(int32_t kind)
{
    // New events are appended, so walking backwards finds the newest active one first.
    for (size_t i = m_events.size(); i-- > 0;)
    {
        if (m_events[i]->GetKind() != kind || !m_events[i]->IsActive())
            continue;
        // Kept alive while it acts: its action may change the list.
        Ref<InfoEvent> event = m_events[i];
        const vec2i cell = event->GetCell();
        QuestsHost& host = QuestsHost::Get();
        if (cell.x != 0 || cell.y != 0)
        {
            host.DropSelectedWorker();
            if (!host.IsCameraAnimating())
            {
                const float size = static_cast<float>(host.GetCellSize());
                // The cell is scaled to world units: cell (10, 4) with a cell size of 64 scrolls
                // to (640, 256).
                host.ScrollCameraTo(vec2f(static_cast<float>(cell.x) * size, static_cast<float>(cell.y) * size));
            }
        }
        // The event is put to rest before its action runs, and its waiting time until it may show
        // again starts at its present age. The index is not used after the action, since the list
        // may have changed.
        event->SetReactivatedAt(event->GetAge());
        event->SetActive(false);
        m_upToDate = false;
        event->OnClick();
        return true;
    }
    return false;
}

void EventsManager::UpdateList(float dt)
{
    UpdateTrace::Record("EventsManager", dt);
    const Config* config = Config::InstanceIfExists();
    // Without a configuration the wait is 0, so an opened event that is still valid shows again at
    // the next update.
    const float repeat = config ? config->eventrepeat : 0.0f;
    for (size_t i = 0; i < m_events.size();)
    {
        // Kept alive through its own hook, which may change the list.
        Ref<InfoEvent> event = m_events[i];
        event->Update(*this, dt);
        // If the hook moved or removed the event, the remaining steps are skipped for it in this
        // update, and the loop goes on with whatever now stands at this index.
        if (i >= m_events.size() || m_events[i] != event)
            continue;
        if (event->IsChanged())
        {
            event->SetChanged(false);
            m_upToDate = false;
        }
        if (event->GetLifetime() != InfoEvent::kNoLifetime && event->GetAge() >= event->GetLifetime())
        {
            // The next event slides into this index, so the loop continues without advancing.
            RemoveAt(i);
            continue;
        }
        // With a repeat time of 60, an event opened at age 30 shows again from age 90, provided it
        // is still valid.
        if (!event->IsActive() && event->GetAge() - event->GetReactivatedAt() >= repeat && event->IsValid())
        {
            event->SetActive(true);
            event->SetReactivatedAt(event->GetAge());
            m_upToDate = false;
        }
        event->SetAge(event->GetAge() + dt);
        if (!event->IsValid())
        {
            // Grace runs down only while the event is invalid, and this loop never refills it:
            // from 2 seconds, 1.5 invalid ones leave 0.5 for the next time.
            event->SetGrace(event->GetGrace() - dt);
            if (event->GetGrace() <= 0.0f)
            {
                RemoveAt(i);
                continue;
            }
        }
        ++i;
    }
    // However many events changed, the column is rebuilt once, after the list has settled.
    if (!m_upToDate)
        RedrawColumn();
}

void EventsManager::MarkFirstUpdate()
{
    UpdateTrace::Record("EventsManager.FirstUpdate", 0.0f);
    m_firstUpdateDone = true;
}

int32_t EventsManager::GetCounter(int32_t kind) const
{
    return kind >= 0 && kind < InfoEvent::kKindCount ? m_kinds[static_cast<size_t>(kind)].counter : 0;
}

const std::string& EventsManager::GetTitleKey(int32_t kind) const
{
    // A static string, so that the returned reference stays valid for a kind out of range.
    static const std::string s_none;
    return kind >= 0 && kind < InfoEvent::kKindCount ? m_kinds[static_cast<size_t>(kind)].titleKey : s_none;
}

void EventsManager::RedrawColumn()
{
    m_upToDate = true;
    for (KindState& state : m_kinds)
    {
        state.counter = 0;
        state.titleKey.clear();
    }
    m_order.clear();
    // Going from newest to oldest makes the title that of the newest active event with a text,
    // while the counter sums the weights of all active ones.
    for (size_t i = m_events.size(); i-- > 0;)
    {
        const InfoEvent& event = *m_events[i];
        const int32_t kind = event.GetKind();
        if (!event.IsActive() || kind < 0 || kind >= InfoEvent::kKindCount)
            continue;
        KindState& state = m_kinds[static_cast<size_t>(kind)];
        state.counter += event.GetWeight();
        if (state.titleKey.empty())
            state.titleKey = event.GetText();
        if (std::find(m_order.begin(), m_order.end(), kind) != m_order.end())
            continue;
        // The newest active event of a kind decides its place. Kinds 3, 5 and 2, met in that order
        // with priorities 0, 1 and 1, end up as 2, 5, 3.
        if (event.GetPriority() >= 1)
            m_order.insert(m_order.begin(), kind);
        else
            m_order.push_back(kind);
    }
    if (m_layout)
        DrawColumn();
}

void EventsManager::DrawColumn()
{
    engLayout& layout = *m_layout;
    layout.ThrowRequest(engLayoutObject::kRequestVisible, "events", engRequestParam(!m_events.empty()));
    const engLayoutObject* column = layout.FindObject("events");
    const float height = column ? column->GetSize().y : kDefaultColumnHeight;
    // Hiding kinds without an active event also lets their entry pop in again when one returns.
    for (int32_t kind = 0; kind < InfoEvent::kKindCount; ++kind)
        if (std::find(m_order.begin(), m_order.end(), kind) == m_order.end())
            if (engLayoutObject* entry = layout.FindObject(InfoEvent::Kind(kind)->name))
                entry->SetVisible(false);
    // Positions are measured from the column's middle. In a column of 400 with entries of 90, the
    // centres are -155, -65, 25 and 115; a fifth entry would end at 250, beyond 200, and is
    // hidden. A shorter one after it may still fit.
    float y = -height / 2.0f;
    for (const int32_t kind : m_order)
    {
        const KindState& state = m_kinds[static_cast<size_t>(kind)];
        const std::string name = InfoEvent::Kind(kind)->name;
        engLayoutObject* entry = state.counter > 0 ? layout.FindObject(name) : nullptr;
        if (!entry)
            continue;
        const float entryHeight = entry->GetSize().y;
        if (y + entryHeight > height / 2.0f)
        {
            entry->SetVisible(false);
            continue;
        }
        entry->SetPosition(entry->GetPosition().x, y + entryHeight / 2.0f);
        y += entryHeight;
        // A single event shows no number; the empty text also clears an earlier count.
        SetObjectText(layout, name + "_count",
                      state.counter >= 2 ? Utf8ToWideString(std::to_string(state.counter)) : std::u16string());
        SetObjectText(layout, name + "_title",
                      state.titleKey.empty() ? std::u16string() : engLocal::Instance()->Localize(state.titleKey));
        // Only an entry that was hidden gets the sound and the animation, so a changed count does
        // not replay them.
        if (!entry->IsVisible())
            ShowEntry(kind, *entry);
    }
}

void EventsManager::ShowEntry(int32_t kind, engLayoutObject& entry)
{
    if (const char* sound = InfoEvent::Kind(kind)->sound)
        QuestsHost::Get().PlaySound(sound);
    entry.SetVisible(true);
    engLayoutAnimation& pop = m_pop;
    // The animation object is reused, so the tracks of the entry shown before must go first.
    pop.ClearTracks();
    AddScaleStep(pop, "SineOut", true, 1.2f, 0.0f, 0.3f);
    AddScaleStep(pop, "SineIn", false, 0.8f, 0.3f, 0.2f);
    if (kind == kTaskNewKind)
        for (const float start : kTaskPulses)
        {
            // Each pulse is two steps that meet: the one at 2.0 rises until 2.2, and its second
            // step ends at 2.35, well before the next pulse at 5.0.
            AddScaleStep(pop, "SineOut", false, 1.2f, start, 0.2f);
            AddScaleStep(pop, "SineIn", false, 0.8f, start + 0.2f, 0.15f);
        }
    m_layout->AddAnimation(pop, false, &entry);
}
