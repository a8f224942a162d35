// The engine accessor for programs linked without the engine object: a weak definition that the
// engine object's own accessor replaces wherever it is linked in.
#include "Tarnex/src/IEngine.h"

__attribute__((weak)) IEngine* GetEngine() { return nullptr; }
