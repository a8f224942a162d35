// The program path from /proc/self/exe and the user folder under the XDG data folder.
#pragma once

#include "Tarnex/src/System/IEnvironment.h"

namespace Tarnex
{
class PosixEnvironment : public AbstractEnvironment
{
public:
    // The program path keeps its old value when the system cannot give it; the user folder
    // is relative (maker word, then name) when no data folder is known.
    void SetAppFolders(std::u16string_view makerWord, std::u16string_view appName) override;
    const std::u16string& GetProgramPath() const override { return m_programPath; }
    const std::u16string& GetUserFolder() const override { return m_userFolder; }

    // $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share; empty when neither
    // is known.
    static std::u16string DataHome();
    // The running program's file; empty when the system cannot give it.
    static std::u16string ProgramFile();
    // a + "/" + b, without doubling a separator at the seam; an empty side gives the other.
    static std::u16string JoinFolder(std::u16string_view a, std::u16string_view b);

private:
    std::u16string m_programPath;
    std::u16string m_userFolder;
};
} // namespace Tarnex
