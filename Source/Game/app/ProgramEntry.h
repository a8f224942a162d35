// The program's outer steps: the application object's creation and run, and the hook through
// which the store client's warnings reach the log.
#pragma once

// Creates the application object and runs it; returns when the engine's frame loop has ended
// and the engine has shut down: false when the engine could not start.
bool CreateAppAndRun();
// The store client's warning-message hook: the text goes to the application log as info,
// whatever the severity.
void StoreWarningHook(int severity, const char* text);
