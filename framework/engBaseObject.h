// How every framework object reaches the engine: one process-wide engine pointer, filled from the
// engine's global accessor when the first framework object is built.
#pragma once

class IEngine;

// The engine the framework calls; null until the first framework object exists.
IEngine* engGetEngine();
// Points the framework at another engine (tools and tests that run it over their own engine).
void engSetEngine(IEngine* engine);

class engBaseObject
{
public:
    engBaseObject();
};
