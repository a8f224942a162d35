// The tutorial module: the list, its texts, starts, queue, triggers and saved done flags; and the
// window that shows the running tutorial.
#include "Source/Game/menus/TutorialDialog.h"

#include "Source/Game/hud/DialogManager.h"
#include "Source/Game/hud/LayoutTracks.h"
#include "Source/Game/quests/Notify.h"
#include "Source/Game/quests/NotifyManager.h"
#include "Source/Game/render/SoundInstance.h"
#include "Source/Game/saves/ModSystem.h"
#include "core/FileUtils.h"
#include "core/PathUtils.h"
#include "core/SaveVersion.h"
#include "core/Utf8.h"
#include "core/XmlParam.h"
#include "framework/FileUtilsFiles.h"
#include "framework/engLocal.h"
#include "framework/engXml.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutAnimation.h"
#include "framework/layout/engLayoutSpine.h"
#include "framework/layout/engRequest.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace TutorialParts
{
namespace
{
// Counts read from a file are limited to this.
constexpr int32_t kMaxSavedTutorials = 1000;
// The two pointer kinds OnPointer handles itself while the tutorial's close value is "any"; other
// kinds go to the base dialog.
constexpr int32_t kPointerPress = 4;
constexpr int32_t kPointerRelease = 1;

// Keeps empty fields, so column numbers stay right: "a;;b" gives "a", "" and "b", and an empty
// line gives one empty field. There is no quoting, so a text cannot contain a semicolon.
std::vector<std::string> SplitFields(std::string_view line)
{
    std::vector<std::string> fields;
    size_t begin = 0;
    while (true)
    {
        const size_t end = line.find(';', begin);
        fields.emplace_back(line.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin));
        if (end == std::string_view::npos)
            return fields;
        begin = end + 1;
    }
}

// Strips the three byte order mark bytes one at a time, in whatever order they occur, from both
// ends. The cast to unsigned matters: where char is signed, 0xEF would compare as a negative
// number.
std::string_view TrimBom(std::string_view text)
{
    auto bom = [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return b == 0xEF || b == 0xBB || b == 0xBF;
    };
    while (!text.empty() && bom(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && bom(text.back()))
        text.remove_suffix(1);
    return text;
}

// Passes an empty default, so an attribute left out of the XML reads as an empty string, which the
// code below takes as "not set".
std::string Text(engXmlNode node, const char* name)
{
    return std::string(XmlParam::GetString(node, name, String()).c_str());
}

// The hash saved files of versions before names were kept use: over the lower-cased name,
// h = c + h * 65599 with 32-bit wrap-around.
uint32_t NameHash(const std::string& name)
{
    uint32_t hash = 0;
    for (const char c : name)
    {
        // The cast through unsigned char keeps bytes above 127 from being sign-extended, which
        // would change the hash. For "Ab" the steps are 97, then 98 + 97 * 65599 = 6363201.
        const auto lower = static_cast<uint32_t>(static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
        hash = lower + hash * 65599u;
    }
    return hash;
}

// Accepts a null parent, so a lookup can be chained onto a FindObject that found nothing.
engLayoutObject* ChildNamed(engLayoutObject* parent, std::string_view name)
{
    return parent ? parent->FindByVar(name) : nullptr;
}

// The alpha is set to 0 at once, so the object does not stand fully visible while the delay runs.
// A null object is ignored, which lets callers pass a lookup result unchecked.
void FadeIn(engLayout* layout, engLayoutObject* object, float delay, float time)
{
    if (!layout || !object)
        return;
    object->SetAlpha(0.0f);
    engLayoutAnimation animation;
    AddLayoutTrack(animation, engLayoutAnimation::kFade, "SineIn", 0.0f, 1.0f, delay, time);
    layout->AddAnimation(animation, false, object);
}

// An object that is null or not a spine fails the cast and is left alone.
void PlaySpine(engLayoutObject* spine, const char* animation)
{
    if (auto* figure = dynamic_cast<engLayoutSpine*>(spine))
        figure->SetAnimation(animation);
}

Dialog* FindWindow(const std::string& layout)
{
    if (layout.empty())
        return nullptr;
    DialogManager* manager = DialogManager::InstanceIfExists();
    return manager ? manager->FindByLayoutName(layout) : nullptr;
}

// A non-null result implies a non-null window; OnPointer relies on this when it activates the
// window after a hit.
engLayoutObject* FindTarget(Dialog* window, const std::string& element)
{
    return window && !element.empty() ? window->GetLayout()->FindObject(element) : nullptr;
}
} // namespace
} // namespace TutorialParts

using namespace TutorialParts;

// Closes the running tutorial when a request of its close_event_layout carries its close_event;
// every request is kept for the dialog.
class TutorialLayoutListener : public engLayout::Listener
{
public:
    bool OnRequest(const engRequest& request) override
    {
        TutorialDialog* running = TutorialDialog::Running();
        // The sender is tested here because Closes dereferences it without a check.
        if (running && request.sender && running->Closes(request))
            running->CloseAndAdvance();
        return true;
    }
};

// Returns false for an unknown name and for one already done: FindTutorial gives -1 for both and
// StartByIndex rejects it. True can also mean the tutorial was only queued.
bool ShowTutorial(const std::string& name)
{
    TutorialDialog::LoadTutorials();
    return TutorialDialog::StartByIndex(TutorialDialog::FindTutorial(name));
}

// ---- Loading ----

void TutorialDialog::LoadTutorials()
{
    // A filled list is the mark of having loaded. If the file could not be read the list stays
    // empty, and the next call tries again.
    if (!s_tutorials.empty())
        return;
    // Texts must come first, since ReadTutorials copies each text into its entry while building
    // the list.
    LoadTexts();
    bool opened = false;
    const std::string text = FileUtils::ReadWholeFile(kDataFile, &opened);
    if (opened)
        ReadTutorials(text);
}

// The result is an index into kPointers; a name not found there falls back to 1.
int32_t TutorialDialog::ArrowTypeOf(std::string_view name)
{
    for (size_t i = 0; i < kPointers.size(); ++i)
        if (name == kPointers[i])
            return static_cast<int32_t>(i);
    return 1;
}

void TutorialDialog::ReadTutorials(std::string_view xml)
{
    // Cleared before parsing, so malformed XML leaves an empty list and not the previous one.
    s_tutorials.clear();
    engXml document;
    if (!document.Parse(std::string(xml).c_str()) || !document.GetRoot().IsValid())
        return;
    for (engXmlNode e = document.GetRoot().GetChild("tutorial"); e.IsValid(); e = e.GetNext())
    {
        TutorialInfo info;
        info.name = Text(e, "name");
        info.start = Text(e, "start");
        info.startOnClose = Text(e, "start_on_close");
        info.startOnTaskCompleted = Text(e, "start_on_task_completed");
        info.close = Text(e, "close");
        info.sound = Text(e, "sound");
        info.closeEventLayout = Text(e, "close_event_layout");
        info.closeEvent = Text(e, "close_event");
        info.panel = Text(e, "panel");
        info.arrowType = ArrowTypeOf(Text(e, "arrow_type"));
        info.arrowDestLayout = Text(e, "arrow_dest_layout");
        info.arrowDest = Text(e, "arrow_dest");
        info.need = Text(e, "need");
        info.catchMouse = XmlParam::GetBool(e, "catch_mouse", true);
        info.repeatable = XmlParam::GetBool(e, "repeatable", false);
        info.group = Text(e, "group");
        info.blockDialog = Text(e, "block_dialog");
        info.important = XmlParam::GetBool(e, "important", false);
        info.noSkip = XmlParam::GetBool(e, "no_skip", false);
        // A tutorial without a text entry is still added, with its text empty.
        if (const auto found = s_texts.find(info.name); found != s_texts.end())
            info.text = found->second;
        s_tutorials.push_back(std::move(info));
    }
}

void TutorialDialog::LoadTexts()
{
    s_texts.clear();
    const std::string language = engLocal::Instance()->GetLanguage();
    // The order sets the precedence: ReadTexts overwrites entries of the same name, so a mod's
    // text replaces the base one and a later mod replaces an earlier one.
    std::vector<std::string> files{kTextFile};
    for (const String& mod : ModSystem::GetEnabledModNames())
        if (const String folder = ModSystem::GetModPath(mod); !folder.empty())
            files.push_back(std::string(folder.c_str()) + kTextFile);
    for (const std::string& file : files)
    {
        bool opened = false;
        const std::string text = FileUtils::ReadWholeFile(file, &opened);
        if (opened)
            ReadTexts(text, language);
    }
}

// Picks the column whose header equals the language, or column 2 if none does. A row too short for
// that column falls back to its third field, or to its second if it has just two. With the header
// "id;x;en;de" and language "de" the column is 3; the row "a;x;Hello" has three fields, so "Hello"
// is used.
void TutorialDialog::ReadTexts(std::string_view csv, const std::string& language)
{
    size_t column = 2;
    bool first = true;
    while (!csv.empty())
    {
        const size_t end = csv.find('\n');
        std::string_view line = csv.substr(0, end);
        // After the last line the view becomes empty, which ends the loop even without a final
        // newline.
        csv = end == std::string_view::npos ? std::string_view() : csv.substr(end + 1);
        // Files with CRLF line ends would otherwise keep a carriage return in the last column, and
        // a language name there would not match.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (first)
        {
            first = false;
            // A byte order mark left in place would become part of the first header field.
            const std::vector<std::string> header = SplitFields(TrimBom(line));
            for (size_t i = 0; i < header.size(); ++i)
                if (header[i] == language)
                {
                    column = i;
                    break;
                }
            continue;
        }
        const std::vector<std::string> fields = SplitFields(line);
        if (fields.size() > column)
            s_texts[fields[0]] = fields[column];
        else if (fields.size() >= 3)
            s_texts[fields[0]] = fields[2];
        else if (fields.size() == 2)
            s_texts[fields[0]] = fields[1];
    }
}

// Updates the entries in place, so their done flags survive. An entry whose name has no text any
// more becomes empty. The running window works on its own copy and keeps the old text until it is
// given a new entry.
void TutorialDialog::ReloadTexts()
{
    LoadTexts();
    for (TutorialInfo& info : s_tutorials)
    {
        const auto found = s_texts.find(info.name);
        info.text = found != s_texts.end() ? found->second : std::string();
    }
}

std::string TutorialDialog::VoicePath(const std::string& value)
{
    // The name comes from data: it must stay inside the sound folder.
    if (value.empty() || !PathUtils::IsRelativeInside(value))
        return {};
    return "sfx/tutorial/" + value;
}

// Only forgets the running window; it does not close it. With the list empty, the next
// LoadTutorials reads the files again.
void TutorialDialog::Clear()
{
    s_tutorials.clear();
    s_texts.clear();
    s_queue.clear();
    s_running = nullptr;
}

// ---- Starting ----

int32_t TutorialDialog::FindTutorial(const std::string& name)
{
    LoadTutorials();
    // Done tutorials are skipped, so -1 means "unknown or done". MarkDone, IsDone, the need check
    // and the queue all build on this double meaning.
    for (size_t i = 0; i < s_tutorials.size(); ++i)
        if (!s_tutorials[i].done && s_tutorials[i].name == name)
            return static_cast<int32_t>(i);
    return -1;
}

void TutorialDialog::MarkDone(const std::string& name)
{
    if (const int32_t index = FindTutorial(name); index >= 0)
        s_tutorials[static_cast<size_t>(index)].done = true;
}

// Also true for a name that is not in the list.
bool TutorialDialog::IsDone(const std::string& name) { return FindTutorial(name) < 0; }

// Tries only the first match that is not done and returns its result, even if that start was
// refused. The task name must not be empty, because tutorials without the attribute hold an empty
// string and would match.
bool TutorialDialog::StartOnTaskCompleted(const std::string& taskName)
{
    LoadTutorials();
    for (size_t i = 0; i < s_tutorials.size(); ++i)
        if (!s_tutorials[i].done && s_tutorials[i].startOnTaskCompleted == taskName)
            return StartByIndex(static_cast<int32_t>(i));
    return false;
}

// Accepts either the tutorial's close value or its own name as the event.
void TutorialDialog::OnCloseEvent(const std::string& eventName)
{
    if (s_running && (eventName == s_running->m_current.close || eventName == s_running->m_current.name))
        s_running->CloseAndAdvance();
}

// Refuses on a bad index, an unmet need or a switched-off kind or group, before looking at the
// window. Then there are three cases: no window opens one, a window with an unfinished tutorial
// queues the name, and a window whose tutorial is done is reused. True covers the queued case too.
bool TutorialDialog::StartByIndex(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= s_tutorials.size())
        return false;
    // A copy, so the entry stays valid whatever the host callbacks do to the list.
    const TutorialInfo info = s_tutorials[static_cast<size_t>(index)];
    // Blocks only while the needed tutorial exists and is not done; a need naming an unknown
    // tutorial does not hold anything back.
    if (!info.need.empty() && FindTutorial(info.need) >= 0)
        return false;
    // Tutorials without a group obey the two off switches, ordinary or important; those with a
    // group obey only the host's list of skipped groups.
    if (info.group.empty())
    {
        if (!info.important && s_host.ordinaryOff && s_host.ordinaryOff())
            return false;
        if (info.important && s_host.importantOff && s_host.importantOff())
            return false;
    }
    else if (std::vector<std::string>* skipped = s_host.skippedGroups ? s_host.skippedGroups() : nullptr;
             skipped && std::find(skipped->begin(), skipped->end(), info.group) != skipped->end())
        return false;
    if (!s_running)
    {
        s_running = s_host.showWindow ? s_host.showWindow(info) : nullptr;
        if (!s_running)
            return false;
    }
    else if (!s_running->m_current.done)
    {
        // A name waits in the queue at most once. The close delay is left alone here, so queueing
        // does not prolong the running tutorial.
        if (std::find(s_queue.begin(), s_queue.end(), info.name) == s_queue.end())
            s_queue.push_back(info.name);
        return true;
    }
    else
    {
        // A window that closed but was not released yet shows the new tutorial instead.
        s_running->ClearClosed();
        s_running->m_current = info;
        s_running->Present();
    }
    // Restarts the wait that must run out before a pointer release may close the tutorial.
    s_running->m_closeDelay = kCloseDelay;
    return true;
}

// Does nothing beyond counting while a tutorial runs, unless force is non-zero. Otherwise it tries
// one queued name per call and then checks the first tool trigger.
void TutorialDialog::UpdateTriggers(int32_t force)
{
    ++s_triggerChecks;
    if (!force && s_running)
        return;
    if (!s_queue.empty())
    {
        // Copied, because StartByIndex can change the queue and would leave a reference to its
        // front dangling.
        const std::string name = s_queue.front();
        StartByIndex(FindTutorial(name));
        // The queue may have grown or been emptied by the start.
        if (!s_queue.empty() && s_queue.front() == name)
        {
            // The name leaves the queue whether it started or was refused. The last name takes its
            // place, so the order is not kept: A, B, C becomes C, B.
            s_queue.front() = std::move(s_queue.back());
            s_queue.pop_back();
        }
    }
    // Fires on each check while the conditions hold; once "first_tool" is done, FindTutorial no
    // longer finds it and the call has no effect.
    if (s_host.inventoryOpenCount && s_host.inventoryOpenCount() == 0 && s_host.firstToolReady &&
        s_host.firstToolReady())
        ShowTutorial("first_tool");
}

// The list and its texts stay loaded; only progress and the queue are dropped. The running
// window's own copy of its entry is not touched.
void TutorialDialog::ResetAll()
{
    ++s_resets;
    s_queue.clear();
    for (TutorialInfo& info : s_tutorials)
        info.done = false;
}

const String& TutorialDialog::GetBoundLayout()
{
    // Static because the function returns a reference. Its content is replaced by a later call, so
    // a caller that needs the value longer should copy it.
    static String blocked;
    // An explicitly bound layout takes precedence over the running tutorial's block_dialog.
    if (!s_boundLayout.empty() || !s_running)
        return s_boundLayout;
    blocked = String(s_running->m_current.blockDialog.c_str());
    return blocked;
}

// ---- Saving ----

bool TutorialDialog::SaveState(IByteStream& stream)
{
    bool ok = FileUtils::WriteInt(stream, static_cast<int32_t>(s_tutorials.size()));
    for (const TutorialInfo& info : s_tutorials)
    {
        // The write stands before "&& ok", so it is carried out even after an earlier one failed;
        // the other order would skip it.
        ok = FileUtils::WriteString(stream, info.name) && ok;
        ok = FileUtils::WriteRaw8(stream, info.done ? 1 : 0) && ok;
    }
    return ok;
}

// Reads three forms by save version: nothing at all, entries keyed by a name hash of 4 or 8 bytes,
// or entries keyed by name. Each entry ends with a done byte. Tutorials the save does not mention
// keep their current flag.
bool TutorialDialog::LoadState(IByteStream& stream)
{
    const int version = FileUtils::GetLoadVersion();
    // Such saves have no block for tutorials, so nothing may be read from the stream and the load
    // counts as successful.
    if (version < SaveVersion::kTutorialDoneFlags)
        return true;
    // The flags are written into the list, so it has to exist before the entries are matched.
    LoadTutorials();
    const bool byName = version >= SaveVersion::kNamesNotHashes;
    const int idBytes = version >= SaveVersion::kObjectId64 ? 8 : 4;
    int32_t count = 0;
    // An entry takes at least 5 bytes (an empty name's length and the done byte).
    if (!FileUtils::ReadInt(stream, count) || count < 0 || count > kMaxSavedTutorials ||
        !FileUtils::CountFits(stream, count, byName ? 5 : idBytes + 1))
        return false;
    for (int32_t i = 0; i < count; ++i)
    {
        // Stays null for a tutorial no longer in the list. Its done byte is still read below, so
        // the next entry starts at the right place.
        TutorialInfo* target = nullptr;
        if (byName)
        {
            std::string name;
            if (!FileUtils::ReadString(stream, name))
                return false;
            for (TutorialInfo& info : s_tutorials)
                if (info.name == name)
                {
                    target = &info;
                    break;
                }
        }
        else
        {
            uint64_t id = 0;
            if (idBytes == 8)
            {
                if (!FileUtils::ReadRaw64(stream, id))
                    return false;
            }
            else
            {
                uint32_t id32 = 0;
                if (!FileUtils::ReadRaw32(stream, id32))
                    return false;
                id = id32;
            }
            // NameHash yields 32 bits, so a larger id can match no name; cutting it down could hit
            // the wrong tutorial.
            if ((id >> 32) == 0)
                for (TutorialInfo& info : s_tutorials)
                    if (NameHash(info.name) == static_cast<uint32_t>(id))
                    {
                        target = &info;
                        break;
                    }
        }
        uint8_t done = 0;
        if (!FileUtils::ReadRaw8(stream, done))
            return false;
        if (target)
            target->done = done != 0;
    }
    return true;
}

// ---- The window ----

TutorialDialog::TutorialDialog(const TutorialInfo& current)
    : Dialog(String(kLayoutName), false, false), m_current(current)
{
    // The listener keeps no pointer to this window; it asks Running() at each request.
    GetLayout()->SetListener(new TutorialLayoutListener());
}

TutorialDialog::~TutorialDialog()
{
    // Detached first, so no request reaches the listener during the rest of the teardown.
    GetLayout()->SetListener(nullptr);
    StopVoice();
    // Another window may have become the running one by now, and its pointer must stay.
    if (s_running == this)
        s_running = nullptr;
}

void TutorialDialog::Show()
{
    // The down panel stays up only for tutorials that point into "ui_game"; Hide shows it again.
    if (m_current.arrowDestLayout != "ui_game" && s_host.showDownPanel)
        s_host.showDownPanel(false);
    Dialog::Show();
    GetLayout()->SetPosition(0.0f, 0.0f);
    GetLayout()->Update(0.0f);
    Realign();
    Present();
}

void TutorialDialog::HidePanelsAndPointers()
{
    engLayout* layout = GetLayout();
    for (const char* panel : kPanels)
        if (engLayoutObject* object = layout->FindObject(panel))
            object->SetVisible(false);
    for (const char* pointer : kPointers)
        if (engLayoutObject* object = layout->FindObject(pointer))
            object->SetVisible(false);
}

// Runs in two passes when the tutorial changes in an open window: the first plays the hide
// animation and schedules a second call, the second shows the new panel. The first tutorial of a
// window takes only the second pass, because m_shown still has no name.
void TutorialDialog::Present()
{
    engLayout* layout = GetLayout();
    HidePanelsAndPointers();
    if (m_current.name != m_shown.name && !m_shown.name.empty())
    {
        for (const char* name : kPanels)
        {
            engLayoutObject* panel = layout->FindObject(name);
            PlaySpine(ChildNamed(panel, "spine"), "hide");
            for (const char* child : {"text", "close_tut", "skip"})
                if (engLayoutObject* object = ChildNamed(panel, child))
                    object->SetAlpha(0.0f);
        }
        if (NotifyManager* notes = NotifyManager::InstanceIfExists())
            notes->Add(Ref<INotify>(new Notify<TutorialDialog>(this, &TutorialDialog::Present, kPresentDelay)), false);
        // Makes the names equal, so the delayed call goes on to show the panel; without this it
        // would schedule itself again and again.
        m_shown = m_current;
        return;
    }
    m_shown = m_current;
    if (engLayoutObject* panel = m_current.panel.empty() ? nullptr : layout->FindObject(m_current.panel))
    {
        panel->SetVisible(true);
        PlaySpine(ChildNamed(panel, "spine"), "show");
        if (engLayoutObject* text = ChildNamed(panel, "text"))
        {
            // The text is handed over as a custom request carrying a wide string, converted from
            // the UTF-8 of the data files.
            text->ThrowRequest(engLayoutObject::kRequestCustom, text->GetVar(),
                               engRequestParam(Utf8ToWide(m_current.text)));
            FadeIn(layout, text, 0.0f, 0.9f);
        }
        if (engLayoutObject* skip = ChildNamed(panel, "skip"))
        {
            skip->SetVisible(!m_current.noSkip);
            FadeIn(layout, skip, 0.0f, 0.9f);
        }
        // The close button comes later than the text: its fade starts after 2 seconds and ends at
        // 2.5, while the text is fully visible at 0.9.
        FadeIn(layout, ChildNamed(panel, "close_tut"), 2.0f, 0.5f);
    }
    // An arrow type outside the pointer table shows no pointer (all stay hidden).
    const bool knownArrow = m_current.arrowType >= 0 && static_cast<size_t>(m_current.arrowType) < kPointers.size();
    // A pointer needs a known type, an open destination window and the element inside it. If one
    // is missing, the panel appears without a pointer.
    if (Dialog* window = knownArrow ? FindWindow(m_current.arrowDestLayout) : nullptr)
        if (engLayoutObject* target = FindTarget(window, m_current.arrowDest))
            if (engLayoutObject* pointer = layout->FindObject(kPointers[static_cast<size_t>(m_current.arrowType)]))
            {
                pointer->SetVisible(true);
                pointer->SetWorldPosition(target->GetWorldPosition());
            }
    layout->ClearRequests();
    layout->Update(0.0f);
    // Stops the previous tutorial's voice before the new one starts, and also when the new one has
    // no sound.
    StopVoice();
    if (const std::string path = VoicePath(m_current.sound); !path.empty() && s_host.playVoice)
        m_voice = s_host.playVoice(path);
}

void TutorialDialog::StopVoice()
{
    if (m_voice)
        m_voice->Stop(0.0f);
    m_voice = nullptr;
}

// Updates two copies: m_current, by which StartByIndex decides between queueing and reusing the
// window, and the list entry, which is saved. A repeatable tutorial is marked in neither.
void TutorialDialog::MarkCurrentDone()
{
    if (!m_current.repeatable)
        m_current.done = true;
    for (TutorialInfo& info : s_tutorials)
        if (info.name == m_current.name)
        {
            if (!info.repeatable)
                info.done = true;
            break;
        }
}

// Finishes the running tutorial and passes on to one whose start_on_close names it. The window is
// kept for the first follower that starts and closed if there is none.
void TutorialDialog::CloseAndAdvance()
{
    // Must come before any follower is started: otherwise StartByIndex would queue the follower,
    // and one that needs this tutorial would be refused.
    MarkCurrentDone();
    // Copied, since starting a follower replaces m_current.
    const std::string closed = m_current.name;
    // A repeatable tutorial stays not done, so a follower would only be queued behind it while the
    // window stays: the window is closed first, and the queue reaches the follower.
    if (m_current.repeatable)
    {
        for (const TutorialInfo& info : s_tutorials)
            if (!info.done && info.startOnClose == closed &&
                std::find(s_queue.begin(), s_queue.end(), info.name) == s_queue.end())
                s_queue.push_back(info.name);
        Close();
        return;
    }
    // Names are collected first because starting a tutorial runs host code while the list would be
    // iterated. They are then tried in list order: if B is refused, C gets its turn; if B starts,
    // C is not tried.
    std::vector<std::string> followers;
    for (const TutorialInfo& info : s_tutorials)
        if (!info.done && info.startOnClose == closed)
            followers.push_back(info.name);
    for (const std::string& name : followers)
        if (ShowTutorial(name))
            return;
    Close();
}

// The caller must make sure request.sender is not null. An empty close_event_layout matches no
// request, and the event is compared by the hash of its name.
bool TutorialDialog::Closes(const engRequest& request) const
{
    const engLayout* owner = request.sender->GetLayout();
    return owner && !m_current.closeEventLayout.empty() && owner->GetName() == m_current.closeEventLayout &&
           request.name == HashString(m_current.closeEvent.c_str());
}

uint32_t TutorialDialog::OnRequest(const engRequest& request)
{
    bool value = false;
    // Only a boolean request from the element "skip" counts. Without a group it sets the ordinary
    // or the important switch, the same ones StartByIndex consults; with a group, the group's name
    // enters the skipped list once.
    if (request.id == engLayoutObject::kRequestCustom && request.sender && request.sender->GetVar() == "skip" &&
        request.value.GetKind() == engRequestParam::kBool)
    {
        value = request.value.GetBool();
        if (m_current.group.empty())
        {
            if (m_current.important && s_host.setImportantOff)
                s_host.setImportantOff(value);
            else if (!m_current.important && s_host.setOrdinaryOff)
                s_host.setOrdinaryOff(value);
        }
        else if (std::vector<std::string>* skipped = s_host.skippedGroups ? s_host.skippedGroups() : nullptr;
                 skipped && std::find(skipped->begin(), skipped->end(), m_current.group) == skipped->end())
            skipped->push_back(m_current.group);
    }
    return 0;
}

uint32_t TutorialDialog::Update(float dt)
{
    // May run far below zero; only the comparison with zero in OnPointer matters.
    m_closeDelay -= dt;
    return Dialog::Update(dt);
}

// Applies its own rules only when close is "any". A press on the target closes at once, without
// waiting for the close delay; a press elsewhere is held back if the tutorial catches the mouse,
// and the release then closes it.
bool TutorialDialog::OnPointer(int32_t kind, int32_t x, int32_t y)
{
    if (m_current.close != "any" || (kind != kPointerPress && kind != kPointerRelease))
        return Dialog::OnPointer(kind, x, y);
    const vec2i point(x, y);
    // Goes to the base dialog, so that using the skip element does not also close the tutorial.
    if (IsPointOnElement(point, "skip"))
        return Dialog::OnPointer(kind, x, y);
    if (kind == kPointerRelease)
    {
        // A release that comes too early, such as the one ending the click that opened the
        // tutorial, is consumed without closing.
        if (m_closeDelay <= 0.0f)
            CloseAndAdvance();
        return true;
    }
    // Looked up before CloseAndAdvance, which may replace m_current and with it the destination.
    Dialog* window = FindWindow(m_current.arrowDestLayout);
    if (engLayoutObject* target = FindTarget(window, m_current.arrowDest); target && target->HitTest(point))
    {
        window->SetActive(true);
        CloseAndAdvance();
        return false;
    }
    // With catch_mouse off, a press beside the target closes too, provided the destination window
    // is open.
    if (!m_current.catchMouse && window)
    {
        window->SetActive(true);
        CloseAndAdvance();
        return false;
    }
    return true;
}

int32_t TutorialDialog::Hide()
{
    if (s_host.showDownPanel)
        s_host.showDownPanel(true);
    // Once cleared, the next start asks the host for a new window and does not queue behind this
    // one.
    if (s_running == this)
        s_running = nullptr;
    // The window stands beside the game's screens: hiding it leaves the screen state alone.
    SetShown(false);
    return GetTag();
}
