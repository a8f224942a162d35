// Reading a sound catalogue entry.
#include "Source/Game/render/Sound.h"

#include "Source/Game/saves/ModSystem.h"
#include "core/CoreServices.h"
#include "core/PathUtils.h"
#include "framework/engFileSys.h"
#include "framework/engXmlNode.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace
{
// Whether the texts are equal once A to Z are lower-cased (as String::ToLower folds them), compared
// in place: a sound is looked up by name each time one starts.
bool SameFolded(std::string_view a, std::string_view b)
{
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&fold](char x, char y) { return fold(x) == fold(y); });
}

// The text up to its first NUL, as a copy of a String holds it.
std::string_view View(const String& text) { return std::string_view(text.c_str()); }

// The path with its numbered variants that exist: stem + 0, 1, 2 ... + extension, the search
// ending at the first missing number above 2.
void AddNumberedVariants(const std::string& path, qoArray<std::string>& files)
{
    const size_t dot = path.rfind('.');
    const std::string stem = dot == std::string::npos ? path : path.substr(0, dot);
    const std::string extension = dot == std::string::npos ? std::string() : path.substr(dot);
    engFileSys* fileSys = engFileSys::Instance();
    for (int i = 0;; ++i)
    {
        const std::string variant = stem + std::to_string(i) + extension;
        if (fileSys->IsFileExist(variant))
            files.push_back(variant);
        else if (i > 2)
            break;
    }
}
} // namespace

void Sound::LoadFromXml(const engXmlNode& node)
{
    std::string mod;
    std::string text;
    node.GetAttribute("mod", mod);
    node.GetAttribute("name", text);
    name = HashString(text);

    files.clear();
    std::string list;
    node.GetAttribute("file", list);
    std::vector<String> paths;
    String(list).Split(',', paths);
    for (const String& path : paths)
    {
        // A file named by data or a mod stays inside the data folders.
        if (!PathUtils::IsRelativeInside(std::string_view(path.c_str())))
        {
            CoreServices::Log(CoreServices::kError, "Sounds: refused the file '" + std::string(path.c_str()) +
                                                        "' of the sound '" + text + "'");
            continue;
        }
        files.push_back(std::string(path.c_str()));
    }
    if (files.size() == 1)
        AddNumberedVariants(std::string(files.front()), files);

    const String modName(mod);
    for (std::string& path : files)
        path = ModSystem::ExpandModPath(modName, String(path)).c_str();

    properties.Parse(node.Element());
    ambient = properties.HasFlag(Prop_ambient);
}

bool Sound::IsNamed(const String& text) const
{
    return HashName(std::string_view(text.c_str())) == name.Hash() && SameFolded(View(text), View(name.Text()));
}

bool Sound::IsNamed(const HashString& other) const
{
    return other.Hash() == name.Hash() && SameFolded(View(other.Text()), View(name.Text()));
}
