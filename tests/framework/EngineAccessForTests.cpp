// The engine accessor for test programs that run without the engine object: a weak definition
// that the engine's own accessor replaces when it is linked in.
#include "Tarnex/src/IEngine.h"

__attribute__((weak)) IEngine* GetEngine() { return nullptr; }
