// Program entry of the game: creates the engine and runs it. Until the application framework
// exists, a minimal application stands in: it writes the engine's log lines to
// "Quarrymoot.log" in the user folder and quits when the window closes or the process is
// asked to stop (SIGINT, SIGTERM).
#include "Tarnex/src/IEngine.h"
#include "Tarnex/src/LinuxEngine.h"

#include <csignal>
#include <string>

namespace
{
volatile std::sig_atomic_t s_stopRequested = 0;
int s_logFile = -1;
bool s_logOpened = false;

void OnStopSignal(int)
{
    s_stopRequested = 1;
}

const char16_t* LevelText(uint32_t level)
{
    switch (level)
    {
    case 1: return u"[debug] ";
    case 2: return u"[warning] ";
    case 3: return u"[error] ";
    default: return u"[info] ";
    }
}

// Opened once: a log that cannot be written is not tried again every frame.
void OpenLog()
{
    s_logOpened = true;
    IEngine* engine = GetEngine();
    std::u16string path = engine->GetState(ENG_USER_FOLDER);
    path += u"Quarrymoot.log";
    s_logFile = engine->OpenFile(path.c_str(), 0);
}

// Drains the engine's event queue: log lines go to the log file, everything else is ignored.
void DrainEvents()
{
    IEngine* engine = GetEngine();
    Tarnex::EngineEvent event;
    while (engine->PollEvent(&event))
    {
        if (event.Type() != Tarnex::kEventLog || s_logFile < 0)
            continue;
        std::u16string line = LevelText(event.words[6]);
        if (const char16_t* text = event.LogText())
            line += text;
        line += u'\n';
        char buffer[4096];
        int bytes = engine->WideToUtf8(line.c_str(), buffer, int(sizeof(buffer)));
        if (bytes > 1)
            engine->WriteFile(s_logFile, buffer, 1, bytes - 1);
    }
}

void OnInit()
{
}

void OnUpdate()
{
    if (!s_logOpened)
        OpenLog();
    DrainEvents();
    if (s_stopRequested)
    {
        s_stopRequested = 0;
        GetEngine()->RequestShutdown();
    }
}

void OnRender()
{
}

void OnShutdown()
{
    DrainEvents();
    if (s_logFile >= 0)
        GetEngine()->CloseFile(s_logFile);
    s_logFile = -1;
}
} // namespace

int main(int argc, char** argv)
{
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);

    Tarnex::LinuxEngine::Create(argc, argv);
    IEngine* engine = GetEngine();
    engine->SetState(ENG_APP_NAME, u"Quarrymoot");
    engine->SetState(ENG_TITLE, u"Quarrymoot");
    engine->SetState(ENG_CALLBACK_INIT, &OnInit);
    engine->SetState(ENG_CALLBACK_UPDATE, &OnUpdate);
    engine->SetState(ENG_CALLBACK_RENDER, &OnRender);
    engine->SetState(ENG_CALLBACK_SHUTDOWN, &OnShutdown);
    engine->Init();
    engine->Run();
    return 0;
}
