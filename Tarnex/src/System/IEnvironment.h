// Where the program lives and where the user's files go.
#pragma once

#include "Tarnex/src/IO/Path.h"

#include <string_view>

namespace Tarnex
{
// Folders are engine paths: normalised and lower case, as the file layer takes them.
class IEnvironment
{
public:
    virtual ~IEnvironment() = default;
    // Takes the program path from the system and forms the user folder: the user's
    // application-data folder, then the maker word, then the application name.
    virtual void SetAppFolders(std::u16string_view makerWord, std::u16string_view appName) = 0;
    virtual const Path& GetProgramPath() const = 0;
    virtual const Path& GetUserFolder() const = 0;
};

class AbstractEnvironment : public IEnvironment
{
};
} // namespace Tarnex
