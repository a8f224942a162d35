// Checks of data-relative file names.
#include "framework/engDataPath.h"

namespace
{
template <class C>
bool RelativeName(std::basic_string_view<C> name)
{
    if (name.empty() || name.front() == C('/') || name.front() == C('\\'))
        return false;
    // A drive letter or any other "scheme:" prefix names a place outside the data folders.
    if (name.find(C(':')) != std::basic_string_view<C>::npos)
        return false;
    size_t start = 0;
    while (start <= name.size())
    {
        size_t end = start;
        while (end < name.size() && name[end] != C('/') && name[end] != C('\\'))
            ++end;
        if (end - start == 2 && name[start] == C('.') && name[start + 1] == C('.'))
            return false;
        start = end + 1;
    }
    return true;
}
} // namespace

bool engDataPath::IsRelative(std::u16string_view name) { return RelativeName(name); }
bool engDataPath::IsRelative(std::string_view name) { return RelativeName(name); }
