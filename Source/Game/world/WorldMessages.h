// The on-screen message lines that the world's own files add (a data file that does not load,
// the coin reward's count). The lines belong to the heads-up display, which installs its sinks
// here at program start; until it does, the lines go nowhere.
#pragma once

#include "core/BaseString.h"

#include <cstdint>

namespace WorldMessages
{
// A line with its id (-1 an ordinary one), and a line shown only while its category is shown.
using AddFn = void (*)(const String& text, int32_t id);
using AddInCategoryFn = void (*)(const String& text, int32_t id, int32_t category);

inline AddFn s_add = nullptr;
inline AddInCategoryFn s_addInCategory = nullptr;

inline void SetSinks(AddFn add, AddInCategoryFn addInCategory)
{
    s_add = add;
    s_addInCategory = addInCategory;
}
inline void Add(const String& text, int32_t id)
{
    if (s_add)
        s_add(text, id);
}
inline void Add(const String& text, int32_t id, int32_t category)
{
    if (s_addInCategory)
        s_addInCategory(text, id, category);
}
} // namespace WorldMessages
