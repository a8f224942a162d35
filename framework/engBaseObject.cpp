// The framework's engine pointer.
#include "framework/engBaseObject.h"

#include "Tarnex/src/IEngine.h"

namespace
{
IEngine* s_engine = nullptr;
}

IEngine* engGetEngine() { return s_engine; }
void engSetEngine(IEngine* engine) { s_engine = engine; }

engBaseObject::engBaseObject()
{
    // Only a null pointer is filled, so an engine set earlier through engSetEngine is kept.
    if (!s_engine)
        s_engine = GetEngine();
}
