// The program's outer steps.
#include "Source/Game/app/ProgramEntry.h"

#include "Source/Game/app/QuarrymootApp.h"
#include "framework/engLog.h"

bool CreateAppAndRun()
{
    QuarrymootApp app;
    return app.Run();
}

void StoreWarningHook(int severity, const char* text)
{
    (void)severity;
    engLog::Instance()->Write(engLogMessage(engLogInfo, text ? std::string_view(text) : std::string_view()));
}
