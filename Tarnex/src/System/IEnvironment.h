// Where the program lives and where the user's files go.
#pragma once

#include <string>
#include <string_view>

namespace Tarnex
{
// Folders are given as system text ("/" separators, letter case as on disk); the engine makes
// its paths from them.
class IEnvironment
{
public:
    virtual ~IEnvironment() = default;
    // Takes the program path from the system and forms the user folder: the user's
    // application-data folder, then the maker word, then the application name.
    virtual void SetAppFolders(std::u16string_view makerWord, std::u16string_view appName) = 0;
    virtual const std::u16string& GetProgramPath() const = 0;
    virtual const std::u16string& GetUserFolder() const = 0;
};

class AbstractEnvironment : public IEnvironment
{
};
} // namespace Tarnex
