// A replace of a saved file prepared on the main thread and run on another one.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

// Writes size bytes to the temporary file that was prepared, checked and closed, then replaces
// the file as IEngine::ReplaceFile does. Touches only the disk, so any one thread may run it,
// once. True when the file holds the new content on the disk; false with the failed step and
// its reason in error (when given). A backup that could not be kept leaves true and a reason.
using DetachedReplace = std::function<bool(const void* bytes, size_t size, std::string* error)>;
