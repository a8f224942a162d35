// Base of objects that get a per-frame hook and a periodic hook from the application's update.
#pragma once

class AutoUpdate
{
public:
    // Registers the object at the end of the process-wide list.
    AutoUpdate();
    AutoUpdate(const AutoUpdate& other);
    AutoUpdate& operator=(const AutoUpdate&) = default;
    virtual ~AutoUpdate();

    virtual void OnFrame(float dt);
    virtual void OnInterval(float elapsed);

    // Called once a frame with the clamped frame time: OnFrame for every object in construction
    // order, and OnInterval for those whose accumulated time reached their interval.
    static void UpdateAll(float dt);

    float GetElapsed() const { return m_elapsed; }
    float GetInterval() const { return m_interval; }

protected:
    // Seconds since the last periodic call; starts equal to the interval, so the first pass
    // calls OnInterval at once.
    float m_elapsed = 1.0f;
    // Seconds between periodic calls.
    float m_interval = 1.0f;
};
