// The game's application object.
// Stand-in: only the per-frame update of the objects registered for it; the application base it
// will derive from, its start-up, event handling and drawing are not here yet.
#pragma once

class QuarrymootApp
{
public:
    // Longest frame time handed to the per-frame updates, in seconds; a networked client gets more
    // slack so that it can catch up with its host.
    static constexpr float kMaxFrameTime = 0.06f;
    static constexpr float kMaxFrameTimeNetworkClient = 0.1f;

    // Runs the per-frame updates once with the frame time clamped. networkClient: the game runs as
    // a networked client (until the running game's role tests exist, the caller says so).
    void Update(float dt, bool networkClient = false);
};
