// The program's path and the user folder on a POSIX system: $XDG_DATA_HOME (by default
// ~/.local/share), then the maker word, then the application name.
#pragma once

#include "Tarnex/src/System/IEnvironment.h"

#include <string>

namespace Tarnex
{
class PosixEnvironment : public AbstractEnvironment
{
public:
    void SetAppFolders(std::u16string_view maker, std::u16string_view appName) override;

    // The user's data folder as the environment names it; empty when it names none.
    static std::string DataHome();
};
} // namespace Tarnex
