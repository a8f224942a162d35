// The process-wide list of per-frame update objects and its walk.
#include "core/AutoUpdate.h"

#include <algorithm>
#include <vector>

namespace
{
struct UpdateList
{
    std::vector<AutoUpdate*> objects;
    // During a walk, unregistered objects leave a null entry that is swept afterwards, so that
    // hooks may create and destroy update objects freely.
    int walkDepth = 0;
    bool hasHoles = false;
};

// Never destroyed: objects with static lifetime may still unregister while the program exits.
UpdateList& GetList()
{
    static UpdateList* s_list = new UpdateList;
    return *s_list;
}
} // namespace

AutoUpdate::AutoUpdate() { GetList().objects.push_back(this); }

AutoUpdate::AutoUpdate(const AutoUpdate& other) : m_elapsed(other.m_elapsed), m_interval(other.m_interval)
{
    GetList().objects.push_back(this);
}

AutoUpdate::~AutoUpdate()
{
    UpdateList& list = GetList();
    auto it = std::find(list.objects.begin(), list.objects.end(), this);
    if (it == list.objects.end())
        return;
    if (list.walkDepth > 0)
    {
        *it = nullptr;
        list.hasHoles = true;
    }
    else
    {
        list.objects.erase(it);
    }
}

void AutoUpdate::OnFrame(float) {}

void AutoUpdate::OnInterval(float) {}

void AutoUpdate::UpdateAll(float dt)
{
    UpdateList& list = GetList();
    ++list.walkDepth;
    struct WalkGuard
    {
        UpdateList& list;
        ~WalkGuard()
        {
            if (--list.walkDepth == 0 && list.hasHoles)
            {
                std::erase(list.objects, nullptr);
                list.hasHoles = false;
            }
        }
    } guard{list};
    // Objects registered by a hook during this pass get their first call in the next pass.
    const size_t count = list.objects.size();
    for (size_t i = 0; i < count; ++i)
    {
        AutoUpdate* object = list.objects[i];
        if (!object)
            continue;
        object->OnFrame(dt);
        // OnFrame may have destroyed the object.
        if (list.objects[i] != object)
            continue;
        object->m_elapsed += dt;
        if (object->m_elapsed >= object->m_interval)
        {
            object->OnInterval(object->m_elapsed);
            if (list.objects[i] == object)
                object->m_elapsed = 0.0f;
        }
    }
}
