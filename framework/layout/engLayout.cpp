// Layout documents: loading and saving layout files, the var index, the event queue, the
// listener, the keyboard focus and the running animations.
#include "framework/layout/engLayout.h"

#include "Tarnex/portable/Portable.h"
#include "core/HashString.h"
#include "framework/engDataPath.h"
#include "framework/engDraw.h"
#include "framework/engFile.h"
#include "framework/engFileSys.h"
#include "framework/engInput.h"
#include "framework/engLog.h"
#include "framework/engXml.h"
#include "framework/layout/engLayoutAnimationRegistry.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
void Log(int32_t level, const std::string& text) { engLog::Instance()->Write(engLogMessage(level, text)); }

// The document clears drawable, updatable, pointer-aware, resizable and consumes-presses.
constexpr uint32_t kDocumentClearedFlags = 0x1F0;

// Ended animations kept for the next ones the thread's layouts start, with their tracks, so that
// an animation started again and again (a rising number, a flashing icon) allocates nothing.
// The list ends with its thread, before the layouts of static storage that still end animations
// as they go: from then on it is gone (nullptr), and those animations are simply freed.
constexpr size_t kKeptAnimations = 16;
using KeptAnimationList = std::vector<std::unique_ptr<engLayoutAnimation>>;
thread_local bool t_keptAnimationsGone = false;
KeptAnimationList* KeptAnimations()
{
    struct List
    {
        KeptAnimationList animations;
        ~List() { t_keptAnimationsGone = true; }
    };
    if (t_keptAnimationsGone)
        return nullptr;
    thread_local List kept;
    return &kept.animations;
}

// The room a loaded document's queue keeps for the events of play: the ring's least number of
// slots, the text each free slot has room for (an event's name such as "animstart") and the
// entries kept for new senders.
constexpr size_t kLeastQueueSlots = 8;
constexpr size_t kSlotTextRoom = 32;
constexpr size_t kSpareSenders = 8;
} // namespace

bool engLayout::Listener::OnDrawObject(engLayoutObject* object, bool) { return object && object->IsVisible(); }

engLayout::engLayout()
{
    SetName("layout");
    m_layout = this;
    m_flags &= ~kDocumentClearedFlags;
}

engLayout::engLayout(const std::string& name) : engLayout()
{
    Release();
    SetName(name);
    Init();
    RebuildIndex();
}

engLayout::~engLayout()
{
    // Everything that refers to objects goes before the objects, while this document is whole.
    m_listener.reset();
    ForgetAll();
    ClearIndex();
    m_cacheValid = false;
    DestroyChildren();
    ClearQueue();
}

std::string engLayout::PathOf(const std::string& name) { return "Layouts/" + name + ".xml"; }

void engLayout::ResetPlacement()
{
    m_local.SetPosition(vec2f(0, 0));
    m_local.SetAngle(0);
    m_local.SetScale(vec2f(1, 1));
    const vec2i screen = engGetScreenSize();
    m_size = vec2f(static_cast<float>(screen.x), static_cast<float>(screen.y));
    m_bounds.SetSize(m_size);
    m_boundsDirty = 1;
    m_transformDirty = 1;
}

void engLayout::Init()
{
    if (m_loaded)
        return;
    ResetPlacement();
    const std::string name = GetName();
    const std::string path = PathOf(name);
    if (!engDataPath::IsRelative(name))
    {
        Log(engLogError, "engLayout::Init() Can't load layout '" + path +
                             "': the name is not a relative path inside the data folders");
        return;
    }
    engXml xml;
    if (!xml.LoadFileW(Utf8ToWideString(path)) || !xml.GetRoot().IsValid())
    {
        Log(engLogError, "engLayout::Init() Can't load layout '" + path + "'");
        return;
    }
    LoadDocument(xml.GetRoot());
    RebuildIndex();
}

bool engLayout::Init(engFile& file)
{
    Release();
    ResetPlacement();
    engXml xml;
    if (!xml.Load(file) || !xml.GetRoot().IsValid())
        Log(engLogError, "engLayout::Init() Can't load layout from file '" + WideToUtf8String(file.GetPath()) + "'");
    else
        LoadDocument(xml.GetRoot());
    RebuildIndex();
    return m_loaded != 0;
}

void engLayout::LoadDocument(const engXmlNode& root)
{
    if (const char* text = root.GetAttributeText("size"))
    {
        std::vector<double> size;
        if (ParseNumbers(text, size) && size.size() == 2 && std::isfinite(static_cast<float>(size[0])) &&
            std::isfinite(static_cast<float>(size[1])) && size[0] >= 0 && size[1] >= 0)
        {
            m_size = vec2f(static_cast<float>(size[0]), static_cast<float>(size[1]));
            m_bounds.SetSize(m_size);
        }
        else
        {
            Log(engLogWarning, std::string("engLayout::Init() 'size' value '") + text + "' of layout '" + GetName() +
                                   "' is not two numbers of 0 or more; the screen size is kept");
        }
    }
    LoadXml(root);
    m_loaded = 1;
    engLayoutObject::Init();
    KeepQueueRoom();
}

void engLayout::KeepQueueRoom()
{
    if (m_requests.size() < kLeastQueueSlots)
        GrowQueue(kLeastQueueSlots);
    // A free slot's value is no event's, nor is that of a staged request no push under way uses:
    // giving it an empty text changes nothing queued. A slot whose event waits (the document's
    // init events) takes a copy of the event that has the room.
    const auto keepTextRoom = [](engRequest& request) {
        if (request.value.GetText().capacity() < kSlotTextRoom)
            request.value.TextToSet().reserve(kSlotTextRoom);
    };
    for (size_t i = 0; i < m_requests.size(); ++i)
    {
        engRequest& slot = QueuedAt(i);
        if (slot.value.GetText().capacity() >= kSlotTextRoom)
            continue;
        if (i >= m_requestCount)
        {
            keepTextRoom(slot);
            continue;
        }
        engRequest roomy;
        keepTextRoom(roomy);
        roomy = slot;
        swap(roomy, slot);
    }
    if (m_staged.size() == m_pushDepth)
        m_staged.push_back(std::make_unique<engRequest>());
    for (size_t depth = m_pushDepth; depth < m_staged.size(); ++depth)
        keepTextRoom(*m_staged[depth]);
    m_spareSenders.reserve(kSpareSenders);
    m_queuedBySender.reserve(m_queuedBySender.size() + kSpareSenders);
    while (m_spareSenders.size() < kSpareSenders)
    {
        // An entry made in a map of its own and taken out: its sender is set when one takes it.
        std::unordered_map<const engLayoutObject*, uint32_t> made;
        made.emplace(nullptr, 0);
        m_spareSenders.push_back(made.extract(made.begin()));
    }
}

void engLayout::GrowQueue(size_t slots)
{
    std::vector<engRequest> grown(slots);
    for (size_t i = 0; i < m_requestCount; ++i)
        swap(grown[i], QueuedAt(i));
    m_requests.swap(grown);
    m_requestHead = 0;
}

bool engLayout::Reload(const std::string& name)
{
    Release();
    SetName(name);
    Init();
    RebuildIndex();
    return m_loaded != 0;
}

void engLayout::Release()
{
    m_listener.reset();
    ForgetAll();
    engLayoutObject::Release();
    // The children are gone: each took its own entry out as it went.
    m_index.clear();
    m_cacheValid = false;
}

void engLayout::ForgetAll()
{
    m_focus = nullptr;
    while (!m_animations.empty())
    {
        std::unique_ptr<engLayoutAnimation> animation = TakeAnimation(GetAnimationCount() - 1);
        animation->Unbind();
        Discard(std::move(animation));
    }
    for (size_t i = 0; i < m_requestCount; ++i)
        QueuedAt(i).sender = nullptr;
    m_queuedBySender.clear();
}

void engLayout::ForgetObject(engLayoutObject* object, bool alive)
{
    if (!object || object == this)
        return;
    if (m_focus == object)
    {
        if (alive)
            SetFocus(static_cast<engLayoutObject*>(nullptr));
        else
            m_focus = nullptr;
    }
    for (int i = GetAnimationCount(); i-- > 0;)
    {
        if (i >= GetAnimationCount() || m_animations[static_cast<size_t>(i)]->GetTarget() != object)
            continue;
        std::unique_ptr<engLayoutAnimation> animation = TakeAnimation(i);
        animation->Unbind();
        Discard(std::move(animation));
    }
    if (auto queued = m_queuedBySender.find(object); queued != m_queuedBySender.end())
    {
        const bool waiting = queued->second > 0;
        auto entry = m_queuedBySender.extract(queued);
        if (m_spareSenders.size() < m_spareSenders.capacity())
            m_spareSenders.push_back(std::move(entry));
        for (size_t i = 0; waiting && i < m_requestCount; ++i)
            if (QueuedAt(i).sender == object)
                QueuedAt(i).sender = nullptr;
    }
    if (object->m_indexed > 0)
    {
        // Indexed under its var, unless the var changed since the index was built.
        auto it = m_index.find(HashName(object->GetVar()));
        size_t erased = 0;
        if (it != m_index.end() && it->second == object)
        {
            m_index.erase(it);
            erased = 1;
        }
        else
            erased = std::erase_if(m_index, [object](const auto& entry) { return entry.second == object; });
        if (erased > 0)
            --object->m_indexed;
    }
    if (m_cachedObject == object)
        m_cacheValid = false;
}

bool engLayout::Precache()
{
    if (!m_precached)
        m_precached = 1;
    return true;
}

void engLayout::Unload() { UnloadAll(); }

void engLayout::LoadAll()
{
    m_precached = 1;
    for (size_t i = 0; i < m_children.size(); ++i)
        m_children[i]->LoadAll();
    Update(0);
}

void engLayout::UnloadAll()
{
    m_precached = 0;
    for (size_t i = 0; i < m_children.size(); ++i)
        m_children[i]->UnloadAll();
    ClearQueue();
}

void engLayout::Update(float dt)
{
    if (m_listener && !m_listener->OnUpdate(dt))
        return;
    UpdateAnimations(dt);
    engLayoutObject::Update(dt);
}

void engLayout::Draw()
{
    engDraw::Instance()->SetColor(Color4i(255, 255, 255, 255));
    if (m_listener && !m_listener->OnBeforeDraw())
        return;
    engLayoutObject::Draw();
    if (m_listener)
        m_listener->OnAfterDraw();
}

bool engLayout::HandleInput(int32_t kind, const vec2i& point)
{
    if (m_listener && !m_listener->OnInput(kind, point.x, point.y))
        return false;
    engLayoutObject::HandleInput(kind, point);
    if (kind < kLeftDown || kind > kRightDouble)
        return false;
    engLayoutObject* found = FindObjectAt(this, point);
    if (!found)
        return false;
    SetFocus(found);
    return true;
}

bool engLayout::HandleKey(int32_t key, int32_t state)
{
    if (m_listener && !m_listener->OnKey(key, state))
        return false;
    OnKeyEvent(key, state);
    if (m_focus && m_focus != this)
        return m_focus->HandleKey(key, state);
    return false;
}

bool engLayout::HandleChar(int32_t character)
{
    if (m_listener && !m_listener->OnChar(character))
        return false;
    OnCharEvent(character);
    if (m_focus && m_focus != this)
        return m_focus->HandleChar(character);
    return false;
}

bool engLayout::ThrowRequest(int32_t id, std::string_view var, const engRequestParam& value)
{
    engLayoutObject* target = FindObject(var);
    if (!target)
    {
        Log(engLogDebug,
            "engLayout::ThrowRequest() Can't find '" + std::string(var) + "' object in layout '" + GetName() + "'");
        return false;
    }
    target->DeliverRequest(nullptr, id, value);
    return true;
}

engLayoutObject* engLayout::Clone() const
{
    auto* copy = new engLayout();
    copy->SetName(GetName());
    copy->m_size = m_size;
    copy->m_bounds.SetSize(m_size);
    copy->m_local.SetPosition(m_local.GetPosition());
    copy->m_local.SetAngle(m_local.GetAngle());
    copy->m_local.SetScale(m_local.GetScale());
    for (const std::unique_ptr<engLayoutObject>& child : m_children)
        if (engLayoutObject* childCopy = child->Clone())
            copy->AddChild(childCopy, false, false);
    // The copies are the content: the document's file is not loaded beside them.
    copy->engLayoutObject::Init();
    copy->RebuildIndex();
    copy->m_loaded = 1;
    return copy;
}

bool engLayout::Save() { return SaveAs(GetName(), false); }

bool engLayout::SaveAs(const std::string& name, bool rename)
{
    if (!engDataPath::IsRelative(name))
    {
        Log(engLogError, "engLayout::Save() Can't save layout '" + name +
                             "': the name is not a relative path inside the data folders");
        return false;
    }
    if (rename)
        SetName(name);
    std::u16string root = engFileSys::Instance()->GetRootFolder();
    if (!root.empty() && root.back() != u'/' && root.back() != u'\\')
        root += u'/';
    return SaveToFile(root + Utf8ToWideString(PathOf(name)));
}

bool engLayout::SaveToFile(const std::u16string& path)
{
    engXml xml;
    engXmlNode root = xml.AddDeclaration("root");
    root.SetAttribute2f("size", m_size.x, m_size.y);
    SaveXml(root);
    if (xml.SaveFile(path))
        return true;
    Log(engLogError,
        std::string("engLayout::Save() Can't save layout '") + GetName() + "' to '" + WideToUtf8String(path) + "'");
    return false;
}

bool engLayout::HitTestObject(std::string_view var, const vec2i& point)
{
    engLayoutObject* object = FindObject(var);
    return object && object->HitTest(point);
}

bool engLayout::SetFocus(std::string_view var)
{
    engLayoutObject* object = FindObject(var);
    return object && SetFocus(object);
}

bool engLayout::SetFocus(engLayoutObject* object)
{
    if (object && object->GetLayout() != this)
        return false;
    // Focusing the focused object again runs its unfocus and focus hooks as any change does.
    engLayoutObject* old = m_focus;
    m_focus = object;
    if (old)
        old->SetFocused(false);
    if (object)
        object->SetFocused(true);
    return true;
}

void engLayout::PushRequest(engLayoutObject* sender, int32_t id, std::string_view var, const engRequestParam& value)
{
    // Written into a staged request whose storage the value reuses; the name as a request's own
    // constructor takes it (up to a NUL).
    engRequest& staged = Staged();
    staged.id = id;
    staged.sender = sender;
    staged.name.MutableText().assign(var.substr(0, var.find('\0')));
    staged.name.Rehash();
    staged.value = value;
    Enqueue(staged);
}

void engLayout::PushRequest(const engRequest& request)
{
    engRequest& staged = Staged();
    staged = request;
    Enqueue(staged);
}

engRequest& engLayout::Staged()
{
    // One staged request per depth of pushes that the listener's own pushes nest.
    if (m_pushDepth == m_staged.size())
        m_staged.push_back(std::make_unique<engRequest>());
    return *m_staged[m_pushDepth];
}

void engLayout::Enqueue(engRequest& staged)
{
    // The listener sees the event before it is queued, as the events it queues itself go first.
    ++m_pushDepth;
    const bool kept = !m_listener || m_listener->OnRequest(staged);
    --m_pushDepth;
    if (!kept)
        return;
    // Full: the events move, in order, into a ring twice the size.
    if (m_requestCount == m_requests.size())
        GrowQueue(std::max<size_t>(kLeastQueueSlots, m_requests.size() * 2));
    // Copied, not moved: each slot keeps its own storage, which then grows only to what the
    // events that land in it need.
    QueuedAt(m_requestCount) = staged;
    ++m_requestCount;
    if (engLayoutObject* sender = QueuedAt(m_requestCount - 1).sender)
    {
        if (auto counted = m_queuedBySender.find(sender); counted != m_queuedBySender.end())
            ++counted->second;
        else if (!m_spareSenders.empty())
        {
            // A new sender takes a kept entry.
            auto entry = std::move(m_spareSenders.back());
            m_spareSenders.pop_back();
            entry.key() = sender;
            entry.mapped() = 1;
            m_queuedBySender.insert(std::move(entry));
        }
        else
            m_queuedBySender[sender] = 1;
    }
}

bool engLayout::PopRequest(engRequest& out)
{
    if (m_requestCount == 0)
        return false;
    // Copied into out, whose storage is reused as the slot keeps its own.
    out = QueuedAt(0);
    // An emptied queue starts again at the first slot: events then land in the few slots that a
    // frame's events use, however far a burst (a document's init events) once grew the ring.
    m_requestHead = --m_requestCount == 0 ? 0 : (m_requestHead + 1) % m_requests.size();
    Dequeued(out);
    return true;
}

void engLayout::RemoveRequest(int index)
{
    if (index < 0 || index >= GetRequestCount())
        return;
    Dequeued(QueuedAt(static_cast<size_t>(index)));
    // The later events close up; the removed one's slot becomes the free one after them.
    for (size_t i = static_cast<size_t>(index); i + 1 < m_requestCount; ++i)
        swap(QueuedAt(i), QueuedAt(i + 1));
    if (--m_requestCount == 0)
        m_requestHead = 0;
}

void engLayout::Dequeued(const engRequest& request)
{
    if (!request.sender)
        return;
    auto it = m_queuedBySender.find(request.sender);
    if (it != m_queuedBySender.end() && it->second > 0)
        --it->second;
}

void engLayout::ClearQueue()
{
    m_requestHead = 0;
    m_requestCount = 0;
    for (auto& [sender, count] : m_queuedBySender)
        count = 0;
}

const engRequest* engLayout::GetRequest(int index) const
{
    if (index < 0 || index >= GetRequestCount())
        return nullptr;
    return &QueuedAt(static_cast<size_t>(index));
}

bool engLayout::AddAnimation(std::string_view animationName, bool reverse, std::string_view var)
{
    engLayoutObject* object = FindObject(var);
    if (!object)
    {
        Log(engLogDebug,
            "engLayout::AddAnimation() Can't find '" + std::string(var) + "' object in layout '" + GetName() + "'");
        return false;
    }
    return AddAnimation(animationName, reverse, object);
}

bool engLayout::AddAnimation(const engLayoutAnimation& animation, bool reverse, std::string_view var)
{
    engLayoutObject* object = FindObject(var);
    if (!object)
    {
        Log(engLogDebug,
            "engLayout::AddAnimation() Can't find '" + std::string(var) + "' object in layout '" + GetName() + "'");
        return false;
    }
    return AddAnimation(animation, reverse, object);
}

bool engLayout::AddAnimation(std::string_view animationName, bool reverse, engLayoutObject* object)
{
    engLayoutAnimationRegistry* registry = engLayoutAnimationRegistry::Instance();
    const engLayoutAnimation* animation = registry->GetRegisteredAnimation(registry->FindAnimation(animationName));
    if (!animation)
    {
        Log(engLogWarning, "engLayout::AddAnimation() Can't find layout anim '" + std::string(animationName) + "'");
        return false;
    }
    return AddAnimation(*animation, reverse, object);
}

bool engLayout::AddAnimation(const engLayoutAnimation& animation, bool reverse, engLayoutObject* object)
{
    if (!object)
        object = GetRoot();
    if (!object)
    {
        Log(engLogWarning, "engLayout::AddAnimation() Trying to apply anim to empty layout");
        return false;
    }
    if (object->GetLayout() != this)
    {
        engLayout* other = object->GetLayout();
        Log(engLogWarning, std::string("engLayout::AddAnimation() Trying to apply anim to object(") +
                               object->GetName() + ") from another layout(" + (other ? other->GetName() : "") +
                               ") while in (" + GetName() + ") layout");
        return false;
    }
    KeptAnimationList* kept = KeptAnimations();
    if (!kept || kept->empty())
        m_animations.push_back(std::make_unique<engLayoutAnimation>(animation));
    else
    {
        *kept->back() = animation;
        m_animations.push_back(std::move(kept->back()));
        kept->pop_back();
    }
    engLayoutAnimation* copy = m_animations.back().get();
    // Starting applies the tracks, whose events may reach code that ends this animation at once.
    if (Guarded(copy, [&] { copy->Start(object, reverse); }))
        return true;
    static const engRequestParam s_started = engRequestParam::FromTextC("animstart");
    object->Notify(kRequestEvent, s_started);
    return true;
}

template <class F>
bool engLayout::Guarded(engLayoutAnimation* animation, F&& run)
{
    m_busy.push_back(animation);
    run();
    m_busy.pop_back();
    auto held = std::find_if(m_held.begin(), m_held.end(), [animation](const std::unique_ptr<engLayoutAnimation>& a) {
        return a.get() == animation;
    });
    if (held == m_held.end())
        return false;
    // An outer guard of the same animation deletes it when its own code has returned.
    if (std::find(m_busy.begin(), m_busy.end(), animation) == m_busy.end())
        m_held.erase(held);
    return true;
}

int engLayout::IndexOfAnimation(const engLayoutAnimation* animation) const
{
    for (size_t i = 0; i < m_animations.size(); ++i)
        if (m_animations[i].get() == animation)
            return static_cast<int>(i);
    return -1;
}

std::unique_ptr<engLayoutAnimation> engLayout::TakeAnimation(int index)
{
    std::unique_ptr<engLayoutAnimation> animation = std::move(m_animations[static_cast<size_t>(index)]);
    m_animations.erase(m_animations.begin() + index);
    return animation;
}

void engLayout::Discard(std::unique_ptr<engLayoutAnimation> animation)
{
    if (animation && std::find(m_busy.begin(), m_busy.end(), animation.get()) != m_busy.end())
        m_held.push_back(std::move(animation));
    else if (KeptAnimationList* kept = KeptAnimations(); animation && kept && kept->size() < kKeptAnimations)
        kept->push_back(std::move(animation));
}

void engLayout::EndAnimation(std::unique_ptr<engLayoutAnimation> animation)
{
    // Out of the list before the events, so that code reached by them never meets it there.
    engLayoutObject* target = animation->GetTarget();
    if (target)
    {
        target->HandleInput(kMove, engInput::Instance()->GetCursorPosition());
        static const engRequestParam s_ended = engRequestParam::FromTextC("animend");
        target->Notify(kRequestEvent, s_ended);
    }
    Discard(std::move(animation));
}

void engLayout::OnAnimationEnd(int index)
{
    if (index < 0 || index >= GetAnimationCount())
        return;
    engLayoutAnimation* animation = m_animations[static_cast<size_t>(index)].get();
    if (Guarded(animation, [&] { animation->Stop(); }))
        return;
    const int now = IndexOfAnimation(animation);
    if (now >= 0)
        EndAnimation(TakeAnimation(now));
}

void engLayout::StopAnimations(engLayoutObject* object)
{
    // The animations running now; those that ending them starts are left running. The first few
    // are noted on the stack, so that stopping an object's animations allocates nothing.
    constexpr size_t kNotedOnStack = 8;
    engLayoutAnimation* noted[kNotedOnStack];
    size_t count = 0;
    std::vector<engLayoutAnimation*> more;
    for (const std::unique_ptr<engLayoutAnimation>& animation : m_animations)
        if (animation->GetTarget() == object)
        {
            if (count < kNotedOnStack)
                noted[count++] = animation.get();
            else
                more.push_back(animation.get());
        }
    for (size_t i = 0; i < count; ++i)
        OnAnimationEnd(IndexOfAnimation(noted[i]));
    for (engLayoutAnimation* animation : more)
        OnAnimationEnd(IndexOfAnimation(animation));
}

void engLayout::StopAnimations(std::string_view var)
{
    std::vector<engLayoutObject*> objects;
    FindAllByVar(var, objects);
    for (engLayoutObject* object : objects)
        StopAnimations(object);
}

void engLayout::StopAllAnimations()
{
    while (!m_animations.empty())
        OnAnimationEnd(GetAnimationCount() - 1);
}

bool engLayout::IsAnimated(const engLayoutObject* object) const
{
    return std::any_of(m_animations.begin(), m_animations.end(),
                       [object](const std::unique_ptr<engLayoutAnimation>& a) { return a->GetTarget() == object; });
}

engLayoutAnimation* engLayout::GetAnimation(int index)
{
    if (index < 0 || index >= GetAnimationCount())
        return nullptr;
    return m_animations[static_cast<size_t>(index)].get();
}

const engLayoutAnimation* engLayout::GetAnimation(int index) const
{
    if (index < 0 || index >= GetAnimationCount())
        return nullptr;
    return m_animations[static_cast<size_t>(index)].get();
}

void engLayout::UpdateAnimations(float dt)
{
    for (int i = 0; i < GetAnimationCount(); ++i)
    {
        engLayoutAnimation* animation = m_animations[static_cast<size_t>(i)].get();
        // Ended meanwhile by code its events reached: that was this frame's ending.
        if (Guarded(animation, [&] { animation->Update(dt); }))
            return;
        i = IndexOfAnimation(animation);
        if (!animation->IsPlaying())
        {
            EndAnimation(TakeAnimation(i));
            return;
        }
    }
}

bool engLayout::SetVisible(std::string_view var, bool on)
{
    return ThrowRequest(kRequestVisible, var, engRequestParam(on));
}

void engLayout::SetListener(Listener* listener)
{
    if (listener == m_listener.get())
        return;
    m_listener.reset(listener);
    if (listener)
        listener->m_layout = this;
}

engLayoutObject* engLayout::FindObject(std::string_view var)
{
    if (m_cacheValid && SameText(var, m_cachedVar))
        return m_cachedObject;
    auto it = m_index.find(HashName(var));
    m_cachedVar.assign(var);
    m_cachedObject = it == m_index.end() ? nullptr : it->second;
    m_cacheValid = true;
    return m_cachedObject;
}

void engLayout::ClearIndex()
{
    for (const auto& entry : m_index)
        if (entry.second->m_indexed > 0)
            --entry.second->m_indexed;
    m_index.clear();
}

void engLayout::RebuildIndex()
{
    ClearIndex();
    m_cacheValid = false;
    IndexTree(this);
}

void engLayout::IndexTree(engLayoutObject* object)
{
    if (!object->GetVar().empty() && m_index.emplace(HashName(object->GetVar()), object).second)
        ++object->m_indexed;
    for (int i = 0; i < object->GetChildCount(); ++i)
        IndexTree(object->GetChild(i));
}

void engLayout::ForEachObject(ObjectVisitor visitor, void* userData)
{
    if (!visitor)
        return;
    for (int i = 0; i < GetChildCount(); ++i)
        if (!ForEachBelow(GetChild(i), visitor, userData))
            return;
}

bool engLayout::ForEachBelow(engLayoutObject* object, ObjectVisitor visitor, void* userData)
{
    if (!visitor(object, userData))
        return false;
    for (int i = 0; i < object->GetChildCount(); ++i)
        if (!ForEachBelow(object->GetChild(i), visitor, userData))
            return false;
    return true;
}

void engLayout::CollectResources(std::vector<std::string>& list)
{
    ForEachObject(
        [](engLayoutObject* object, void* data) {
            object->CollectResources(*static_cast<std::vector<std::string>*>(data));
            return true;
        },
        &list);
}

void engLayout::RefreshTexts()
{
    ForEachObject(
        [](engLayoutObject* object, void*) {
            object->OnRefreshText();
            return true;
        },
        nullptr);
}

engLayoutObject* engLayout::FindObjectAt(engLayoutObject* container, const vec2i& point)
{
    if (!container)
        return nullptr;
    for (int i = container->GetChildCount(); i-- > 0;)
    {
        engLayoutObject* child = container->GetChild(i);
        if (!child || !child->IsVisible())
            continue;
        if (engLayoutObject* found = FindObjectAt(child, point))
            return found;
        if (!child->IsNoFocus() && child->ContainsPoint(point))
            return child;
    }
    return nullptr;
}
