// The running game's services for the quests and the event log.
#include "Source/Game/quests/QuestsHost.h"

namespace
{
QuestsHost s_neutral;
QuestsHost* s_host = &s_neutral;
} // namespace

void QuestsHost::Set(QuestsHost* host) { s_host = host ? host : &s_neutral; }

QuestsHost& QuestsHost::Get() { return *s_host; }
