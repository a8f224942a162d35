// The running timers by name: updates them once a frame and deletes those that are done.
#pragma once

#include "framework/engBaseObject.h"
#include "framework/engTimer.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class engTimerManager : public engBaseObject
{
public:
    // Created on first use; lives until the process ends.
    static engTimerManager* Instance();

    engTimerManager() = default;
    engTimerManager(const engTimerManager&) = delete;
    engTimerManager& operator=(const engTimerManager&) = delete;

    // Takes the timer over. An unnamed timer is named "noname" and a count; a timer with the key
    // of a registered one replaces it, and the old one is deleted at the end of the next update.
    engTimer* Add(engTimer* timer);
    engTimer* StartTimer(engTimer* timer, float period, int32_t repetitions, bool removeWhenStopped);
    // Stops the timer of that key for removal by the next update; nothing when none is registered.
    void Remove(uint32_t key);
    void Remove(const HashString& name) { Remove(name.Hash()); }
    void Update(float dt);

    engTimer* Find(uint32_t key) const;
    size_t Count() const { return m_timers.size(); }

private:
    int32_t m_unnamedCount = 0;
    std::map<uint32_t, std::unique_ptr<engTimer>> m_timers;
    std::vector<std::unique_ptr<engTimer>> m_replaced;
};
