// A fresh folder under the system's temporary folder, removed with everything in it at the end.
#pragma once

#include <string>

namespace testsupport
{
// The whole file's bytes; empty when it cannot be read.
std::string ReadFile(const std::string& path);

class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_path; }
    // Path of a file inside the folder.
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }
    // Writes bytes to a file inside the folder, making its folders.
    void Write(const std::string& relative, const std::string& bytes) const;
    std::string Read(const std::string& relative) const;

private:
    std::string m_path;
};
} // namespace testsupport
