// What a pack loader is given besides the pack's stream: its path and password.
#pragma once

#include "Tarnex/src/IO/Path.h"
#include "Tarnex/src/Resource/IAssetLoader.h"

#include <string>

namespace Tarnex
{
class FileArchiveLoaderValues : public AssetLoadValues
{
public:
    FileArchiveLoaderValues(Path path, std::string password) : m_path(std::move(path)), m_password(std::move(password))
    {
    }
    const Path& GetPath() const { return m_path; }
    const std::string& Password() const { return m_password; }

private:
    Path m_path;
    std::string m_password;
};
} // namespace Tarnex
