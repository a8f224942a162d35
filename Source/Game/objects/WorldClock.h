// The world clock that timers and time stamps of every subsystem read.
#pragma once

// The world clock in seconds: it runs with the game speed while the game is neither paused nor
// held by a gesture, and is saved with the world. The running game advances it.
inline float WorldClock = 0.0f;
