// The message lines, for now into the log.
#include "Source/Game/hud/Messager.h"

#include "core/CoreServices.h"

void Messager::AddMessage(const String& text, int32_t id)
{
    (void)id;
    CoreServices::Log(CoreServices::kWarning, std::string(text));
}
