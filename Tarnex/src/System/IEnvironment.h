// Where the program and the user's data live.
#pragma once

#include "Tarnex/src/IO/Path.h"

#include <string_view>

namespace Tarnex
{
class IEnvironment
{
public:
    virtual ~IEnvironment() = default;
    // Reads the program's path, and forms the user folder: the user's data folder, the maker
    // word, then the application name.
    virtual void SetAppFolders(std::u16string_view maker, std::u16string_view appName) = 0;
    virtual const Path& GetProgramPath() const = 0;
    virtual const Path& GetUserFolder() const = 0;
};

class AbstractEnvironment : public IEnvironment
{
public:
    const Path& GetProgramPath() const override { return m_programPath; }
    const Path& GetUserFolder() const override { return m_userFolder; }

protected:
    Path m_programPath;
    Path m_userFolder;
};
} // namespace Tarnex
