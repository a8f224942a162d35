// The input of the lobby-value targets: the values of a list of keys in order, each ended by a 0
// byte; a key the input does not reach is left out, the last one may run to the input's end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace fuzzsupport
{
template <size_t N>
std::map<std::string, std::string> ZeroEndedValues(const uint8_t* data, size_t size, const char* const (&keys)[N])
{
    std::map<std::string, std::string> values;
    size_t key = 0;
    std::string current;
    for (size_t i = 0; i < size && key < N; ++i)
    {
        if (data[i] == 0)
        {
            values[keys[key++]] = current;
            current.clear();
        }
        else
            current.push_back(static_cast<char>(data[i]));
    }
    if (key < N)
        values[keys[key]] = current;
    return values;
}
} // namespace fuzzsupport
