// A screen: the root layout object of a tree loaded from "Layouts/" + name + ".xml". It adds the
// file format, an index from var to object, the queue of events its objects raise for the owner,
// an optional listener that can veto drawing, updates, input and events, the keyboard focus and
// the running layout animations.
#pragma once

#include "framework/layout/engLayoutAnimation.h"
#include "framework/layout/engLayoutObject.h"
#include "framework/layout/engRequest.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class engFile;

class engLayout : public engLayoutObject
{
public:
    // Observes one document; every answer of false suppresses what the call announces.
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual bool OnBeforeDraw() { return true; }
        virtual void OnAfterDraw() {}
        // Called before (before = true) and after an object draws; the first answer decides
        // whether it draws.
        virtual bool OnDrawObject(engLayoutObject* object, bool before);
        virtual bool OnUpdate(float) { return true; }
        virtual bool OnInput(int32_t /*kind*/, int32_t /*x*/, int32_t /*y*/) { return true; }
        virtual bool OnKey(int32_t /*key*/, int32_t /*state*/) { return true; }
        virtual bool OnChar(int32_t) { return true; }
        // False drops the event instead of queueing it.
        virtual bool OnRequest(const engRequest&) { return true; }
        virtual void OnHoverEnter(engLayoutObject*) {}
        virtual void OnHoverLeave(engLayoutObject*) {}

        engLayout* GetLayout() const { return m_layout; }

    private:
        friend class engLayout;
        engLayout* m_layout = nullptr;
    };

    using ObjectVisitor = bool (*)(engLayoutObject* object, void* userData);

    // Named "layout", empty.
    engLayout();
    // Loads "Layouts/" + name + ".xml" and initialises it.
    explicit engLayout(const std::string& name);
    ~engLayout() override;

    // Loads the file of the document's name, when not yet initialised.
    void Init() override;
    // Deletes the listener, forgets the focus, the running animations and the senders of queued
    // events, then releases the objects.
    void Release() override;
    bool Precache() override;
    void Unload() override;
    void Update(float dt) override;
    void Draw() override;
    bool HandleInput(int32_t kind, const vec2i& point) override;
    bool HandleKey(int32_t key, int32_t state) override;
    bool HandleChar(int32_t character) override;
    void LoadAll() override;
    void UnloadAll() override;
    // Finds the target through the var index.
    bool ThrowRequest(int32_t id, std::string_view var, const engRequestParam& value) override;
    engLayoutObject* Clone() const override;

    // Releases the document and loads the open file instead; whether it is initialised now.
    virtual bool Init(engFile& file);
    // Releases everything (the listener too), takes the name and loads its file.
    virtual bool Reload(const std::string& name);
    // Writes "Layouts/" + name + ".xml" under the file system's root folder.
    virtual bool Save();
    virtual bool SaveAs(const std::string& name, bool rename);
    // Writes through path + ".tmp": the file is replaced only when every write succeeded.
    virtual bool SaveToFile(const std::u16string& path);
    virtual bool SetFocus(std::string_view var);
    // Refuses an object of another document; null clears the focus. The old focused object is
    // told it lost the focus and the new one that it has it, also when they are the same.
    virtual bool SetFocus(engLayoutObject* object);
    virtual engLayoutObject* GetFocus() const { return m_focus; }

    // The event queue, oldest first. Its slots keep the storage of the events that passed through
    // them, so that a steady stream of events (a text's size, an animation's start and end)
    // allocates nothing once the queue has grown to its depth.
    virtual void PushRequest(engLayoutObject* sender, int32_t id, std::string_view var, const engRequestParam& value);
    virtual void PushRequest(const engRequest& request);
    // Copies the oldest event into out and takes it off the queue; false when the queue is empty.
    // A caller that pops into the same request again and again reuses its storage.
    virtual bool PopRequest(engRequest& out);
    virtual int GetRequestCount() const { return static_cast<int>(m_requestCount); }
    virtual void ClearRequests() { ClearQueue(); }
    virtual void RemoveRequest(int index);
    // Null past the end.
    virtual const engRequest* GetRequest(int index) const;

    // Starts a copy of the animation on the object (the root when none). False, with a log line,
    // for an unknown var or animation name, an empty document or an object of another document.
    virtual bool AddAnimation(std::string_view animationName, bool reverse, std::string_view var);
    virtual bool AddAnimation(const engLayoutAnimation& animation, bool reverse, std::string_view var);
    virtual bool AddAnimation(std::string_view animationName, bool reverse, engLayoutObject* object);
    virtual bool AddAnimation(const engLayoutAnimation& animation, bool reverse, engLayoutObject* object);
    // Stops the animation (it jumps to its end state) and ends it as if it had finished.
    virtual void OnAnimationEnd(int index);
    virtual void StopAnimations(engLayoutObject* object);
    virtual void StopAnimations(std::string_view var);
    virtual void StopAllAnimations();
    virtual bool IsAnimated(const engLayoutObject* object) const;
    virtual bool HasAnimations() const { return !m_animations.empty(); }
    virtual engLayoutAnimation* GetAnimation(int index);
    virtual const engLayoutAnimation* GetAnimation(int index) const;
    virtual int GetAnimationCount() const { return static_cast<int>(m_animations.size()); }

    using engLayoutObject::SetVisible;
    // Request 2 to the object bearing the var.
    virtual bool SetVisible(std::string_view var, bool on);
    // Takes ownership; the previous listener is deleted.
    virtual void SetListener(Listener* listener);
    virtual Listener* GetListener() const { return m_listener.get(); }
    // The first child, or null.
    virtual engLayoutObject* GetRoot() const { return GetChild(0); }
    // The object the var index gives (the first bearer in pre-order when loaded), or null.
    virtual engLayoutObject* FindObject(std::string_view var);
    // HitTest of the object bearing the var; false when there is none.
    bool HitTestObject(std::string_view var, const vec2i& point);
    // Every descendant in pre-order until the visitor answers false.
    virtual void ForEachObject(ObjectVisitor visitor, void* userData);
    void CollectResources(std::vector<std::string>& list) override;
    virtual void RefreshTexts();
    // Advances the running animations; at most one of them ends per call.
    virtual void UpdateAnimations(float dt);
    // The container's topmost visible descendant under the point that may take the focus.
    virtual engLayoutObject* FindObjectAt(engLayoutObject* container, const vec2i& point);
    virtual bool IsEditable() const { return false; }

    // Lets go of an object that leaves the document or is deleted: the focus, its running
    // animations (ended without events), the sender of its queued events and its index entry.
    // alive: the object still exists, so it is told that it lost the focus.
    void ForgetObject(engLayoutObject* object, bool alive);

    // "Layouts/" + name + ".xml".
    static std::string PathOf(const std::string& name);

private:
    // The shared part of both Init forms once the document element is parsed.
    void LoadDocument(const engXmlNode& root);
    void ResetPlacement();
    void RebuildIndex();
    // Empties the index; its objects no longer count as indexed.
    void ClearIndex();
    // Empties the request queue and its counts of senders.
    void ClearQueue();
    // Gives the queue, once its document is loaded, the room that events of play need: the ring
    // its least size, each free slot and the next push's staged request room for a short text and
    // the counts of senders entries for new senders, so that the first events of play take no new
    // storage.
    void KeepQueueRoom();
    // The ring with room for more events, in order from its first slot.
    void GrowQueue(size_t slots);
    // The queued event at the position, oldest first.
    engRequest& QueuedAt(size_t position) { return m_requests[(m_requestHead + position) % m_requests.size()]; }
    const engRequest& QueuedAt(size_t position) const
    {
        return m_requests[(m_requestHead + position) % m_requests.size()];
    }
    // The request a push fills before the listener sees it.
    engRequest& Staged();
    // Queues a copy of the staged event unless the listener drops it.
    void Enqueue(engRequest& staged);
    // The sender of a request leaving the queue has one fewer queued.
    void Dequeued(const engRequest& request);
    void IndexTree(engLayoutObject* object);
    bool ForEachBelow(engLayoutObject* object, ObjectVisitor visitor, void* userData);
    // Clears the focus, the running animations and the senders of queued events.
    void ForgetAll();
    int IndexOfAnimation(const engLayoutAnimation* animation) const;
    // Takes animation index out of the list; the caller ends it.
    std::unique_ptr<engLayoutAnimation> TakeAnimation(int index);
    // The pointer re-test and "animend" of an animation that has left the list.
    void EndAnimation(std::unique_ptr<engLayoutAnimation> animation);
    // Deletes an animation that has left the list, unless code of it is running: that one is
    // held until its guard returns.
    void Discard(std::unique_ptr<engLayoutAnimation> animation);
    // Runs code of the animation (its update, start or stop, whose events reach other code) with
    // the animation kept alive; true when it was removed from the list meanwhile.
    template <class F>
    bool Guarded(engLayoutAnimation* animation, F&& run);

    // A ring of slots: m_requestCount events from m_requestHead on, the other slots free.
    std::vector<engRequest> m_requests;
    size_t m_requestHead = 0;
    size_t m_requestCount = 0;
    // The staged requests of pushes under way, by depth, each kept for the next push.
    std::vector<std::unique_ptr<engRequest>> m_staged;
    size_t m_pushDepth = 0;
    // How many queued requests each sender has, so that forgetting an object that sent none
    // (most of a list's rows) does not walk the queue. A sender keeps its entry at 0 until it
    // leaves the document, so that one sending again and again allocates no entry.
    std::unordered_map<const engLayoutObject*, uint32_t> m_queuedBySender;
    // Entries of the counts, made at the load or left by senders that left the document, kept
    // for new senders.
    std::vector<std::unordered_map<const engLayoutObject*, uint32_t>::node_type> m_spareSenders;
    std::unique_ptr<Listener> m_listener;
    // Hash of a var to the object bearing it.
    std::unordered_map<uint32_t, engLayoutObject*> m_index;
    engLayoutObject* m_focus = nullptr;
    std::vector<std::unique_ptr<engLayoutAnimation>> m_animations;
    std::string m_cachedVar;
    engLayoutObject* m_cachedObject = nullptr;
    bool m_cacheValid = false;
    // Animations whose code is running (innermost last), and those of them removed meanwhile.
    std::vector<engLayoutAnimation*> m_busy;
    std::vector<std::unique_ptr<engLayoutAnimation>> m_held;
};
