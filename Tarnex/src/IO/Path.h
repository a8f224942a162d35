// The engine's file name: a normalised, lower-case wide text kept together with its FNV-1a hash.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Tarnex
{
class Path
{
public:
    Path() = default;
    explicit Path(std::u16string_view text) { Set(text); }
    explicit Path(const char16_t* text) { Set(text ? std::u16string_view(text) : std::u16string_view()); }

    // Normalises the text: "\\" becomes "/", "." components go, a component followed by ".." is
    // folded away, runs of separators collapse, trailing separators go, every unit is
    // lower-cased. A ".." that would climb above the start of the path makes the whole path
    // empty: such a name is refused rather than kept.
    void Set(std::u16string_view text);

    const std::u16string& Text() const { return m_text; }
    uint32_t Hash() const { return m_hash; }
    bool IsEmpty() const { return m_text.empty(); }

    static const Path& Empty();

    static Path Join(const Path& a, const Path& b);
    static Path Join(const Path& a, std::u16string_view s);
    // Set(p + "/" + s) without testing either part for emptiness.
    static Path JoinText(std::u16string_view p, std::u16string_view s);
    struct DirName;
    static DirName SplitDirName(const Path& p);
    static Path Parent(const Path& p);
    static std::u16string FileName(const Path& p);
    // From the last "." of the whole text (included) to the end; empty without a ".".
    static std::u16string Extension(const Path& p);
    // The texts between separators; an empty text before a separator is skipped, the last one
    // is always added (so the empty path gives one empty component).
    static std::vector<std::u16string> Components(const Path& p);
    static bool HasDrive(const Path& p);

    // The three editors change the text without normalising it again; callers pass lower case.
    static void StripSuffix(Path& p, const std::vector<std::u16string>& suffixes);
    static void ReplaceExtension(Path& p, std::u16string_view extension);
    static void ReplaceFileName(Path& p, std::u16string_view name);

    // The text with the platform separator ("/" here).
    static std::u16string ToNative(const Path& p);

    // Pack-index order: by hash first, then by text, so that two names whose hashes collide
    // stay two keys.
    static bool Less(const Path& a, const Path& b);
    static bool Equals(const Path& a, const Path& b);

    // The lower-case form of one UTF-16 unit (Latin, Greek and Cyrillic letters; others unchanged).
    static char16_t LowerUnit(char16_t c);
    static uint32_t HashText(std::u16string_view text);

    friend bool operator==(const Path& a, const Path& b) { return Equals(a, b); }

private:
    void Rehash() { m_hash = HashText(m_text); }

    std::u16string m_text;
    uint32_t m_hash = 0;
};

// The directory part and the name of a path.
struct Path::DirName
{
    Path dir;
    std::u16string name;
};

struct PathLess
{
    bool operator()(const Path& a, const Path& b) const { return Path::Less(a, b); }
};
} // namespace Tarnex
