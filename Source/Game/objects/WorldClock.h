// The world clock in seconds: it runs with the game speed while the game is neither paused nor
// held by a gesture, and is saved with the world. Timers and time stamps read it; the running
// game advances it.
#pragma once

inline float WorldClock = 0.0f;
