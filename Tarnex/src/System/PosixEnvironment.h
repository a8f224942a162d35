// The program path from /proc/self/exe and the user folder under the XDG data folder.
#pragma once

#include "Tarnex/src/System/IEnvironment.h"

#include <string>

namespace Tarnex
{
class PosixEnvironment : public AbstractEnvironment
{
public:
    // The program path keeps its old value when the system cannot give it; the user folder
    // starts from the empty path when no data folder is known.
    void SetAppFolders(std::u16string_view makerWord, std::u16string_view appName) override;
    const Path& GetProgramPath() const override { return m_programPath; }
    const Path& GetUserFolder() const override { return m_userFolder; }

    // $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share; empty when neither
    // is known.
    static std::u16string DataHome();
    // The running program's file; empty when the system cannot give it.
    static std::u16string ProgramFile();

private:
    Path m_programPath;
    Path m_userFolder;
};
} // namespace Tarnex
