// The program's outer steps: the whole run of the program, the application object's creation and
// run, and the hook through which the store client's warnings reach the log.
#pragma once

// The program: installs the crash handlers, creates the process's engine from the arguments,
// runs the application on it, quits cleanly on SIGINT and SIGTERM. Returns the exit code: 0
// after a normal end, 1 when the game could not start (the terminal is told where to look).
int RunProgram(int argc, const char* const* argv);
// Creates the application object and runs it; returns when the engine's frame loop has ended
// and the engine has shut down: false when the game or the engine could not start.
bool CreateAppAndRun();
// The store client's warning-message hook: the text goes to the application log as info,
// whatever the severity.
void StoreWarningHook(int severity, const char* text);
