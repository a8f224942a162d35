// Mix-in of objects that run a hook once, on their first update.
#pragma once

class FirstUpdateHelper
{
public:
    virtual ~FirstUpdateHelper() = default;

    // Called once, on the owner's first update, with that frame's time. Nothing by default.
    virtual void OnFirstUpdate(float dt) { (void)dt; }
    bool IsFirstUpdateDone() const { return m_firstUpdateDone; }

protected:
    // The owner's update calls this every frame; the hook runs on the first call only.
    void RunFirstUpdate(float dt)
    {
        if (m_firstUpdateDone)
            return;
        m_firstUpdateDone = true;
        OnFirstUpdate(dt);
    }

private:
    bool m_firstUpdateDone = false;
};
