// qm-broker: the loopback store's broker as a program. Games started with "-loopback" on this
// machine meet through it; a game runs one itself when none answers, so this program is for a
// broker that outlives the games. Usage: qm-broker [port]; it runs until SIGINT or SIGTERM.
#include "Tarnex/libs/store/LoopbackBroker.h"
#include "core/CoreServices.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace
{
volatile std::sig_atomic_t s_stop = 0;

void OnStop(int) { s_stop = 1; }

void PrintLog(int level, std::string_view text)
{
    (void)level;
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
}
} // namespace

int main(int argc, char** argv)
{
    uint16_t port = Store::kDefaultLoopbackPort;
    if (argc > 2)
    {
        std::fprintf(stderr, "usage: qm-broker [port]\n");
        return 2;
    }
    if (argc == 2)
    {
        char* end = nullptr;
        const unsigned long value = std::strtoul(argv[1], &end, 10);
        if (!end || *end != '\0' || value == 0 || value > 65535)
        {
            std::fprintf(stderr, "qm-broker: the port must be a number from 1 to 65535\n");
            return 2;
        }
        port = static_cast<uint16_t>(value);
    }
    CoreServices::SetLog(&PrintLog);
    std::signal(SIGINT, OnStop);
    std::signal(SIGTERM, OnStop);
    Store::LoopbackBroker broker;
    if (!broker.Start(port))
    {
        std::fprintf(stderr, "qm-broker: cannot listen on 127.0.0.1:%u\n", static_cast<unsigned>(port));
        return 1;
    }
    std::fprintf(stderr, "qm-broker: listening on 127.0.0.1:%u\n", static_cast<unsigned>(broker.GetPort()));
    while (!s_stop)
        broker.Service(100);
    broker.Stop();
    return 0;
}
