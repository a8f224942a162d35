// Normalisation, hashing and the small text operations of engine paths.
#include "Tarnex/src/IO/Path.h"

namespace Tarnex
{
namespace
{
// Turns a text into one canonical spelling and keeps a hash in step with it. Set splits the text
// into components, folds and rejoins them, lower-cases each unit and rehashes. Joining and taking
// a parent build their results through Set again, while the three editors change the stored text
// directly and then only rehash. Equality and order look at the hash before the text, so a change
// of the text that skipped Rehash would break both.
constexpr uint32_t kFnvOffset = 2166136261u;
constexpr uint32_t kFnvPrime = 16777619u;

bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

// Lexical canonicalisation. Returns false when a ".." has nothing left to fold away.
bool Canonicalise(std::u16string_view in, std::u16string& out)
{
    const bool absolute = !in.empty() && IsSeparator(in.front());
    // The parts are views into the input, so out must not share its storage. For "a/b/../c" the
    // list grows to a, b, loses b and gains c, giving "a/c"; "a/../../b" finds the list empty at
    // the second ".." and is refused.
    std::vector<std::u16string_view> parts;
    size_t start = 0;
    // The bound includes in.size() because a trailing separator leaves start there; the empty part
    // this yields is dropped below.
    while (start <= in.size())
    {
        size_t end = start;
        while (end < in.size() && !IsSeparator(in[end]))
            ++end;
        std::u16string_view part = in.substr(start, end - start);
        if (part == u"..")
        {
            // A drive prefix ("c:") is not a folder that ".." can leave.
            if (parts.empty() || parts.back().find(u':') != std::u16string_view::npos)
                return false;
            parts.pop_back();
        }
        else if (!part.empty() && part != u".")
            parts.push_back(part);
        start = end + 1;
    }
    out.clear();
    if (absolute)
        out.push_back(u'/');
    for (size_t i = 0; i < parts.size(); ++i)
    {
        if (i > 0)
            out.push_back(u'/');
        out.append(parts[i]);
    }
    // A lone "/" is a text made only of separators: it becomes empty.
    if (out.size() == 1 && absolute)
        out.clear();
    return true;
}
} // namespace

char16_t Path::LowerUnit(char16_t c)
{
    // For ranges where capitals and small letters alternate: evenUp takes the capitals to be the
    // even units (0x100 becomes 0x101, 0x101 stays), oddUp the odd ones (0x139 becomes 0x13A).
    auto evenUp = [](char16_t u) { return (u & 1) == 0 ? char16_t(u + 1) : u; };
    auto oddUp = [](char16_t u) { return (u & 1) == 1 ? char16_t(u + 1) : u; };
    if (c < 0x80)
        return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return char16_t(c + 32);
    // Must come before the alternating range below, which would turn 0x130 into 0x131, the dotless
    // i.
    if (c == 0x130)
        return u'i';
    if (c >= 0x100 && c <= 0x137)
        return evenUp(c);
    if (c >= 0x139 && c <= 0x148)
        return oddUp(c);
    if (c >= 0x14A && c <= 0x177)
        return evenUp(c);
    if (c == 0x178)
        return 0xFF;
    if (c >= 0x179 && c <= 0x17E)
        return oddUp(c);
    if (c == 0x386)
        return 0x3AC;
    if (c >= 0x388 && c <= 0x38A)
        return char16_t(c + 37);
    if (c == 0x38C)
        return 0x3CC;
    if (c == 0x38E || c == 0x38F)
        return char16_t(c + 63);
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2)
        return char16_t(c + 32);
    if (c >= 0x400 && c <= 0x40F)
        return char16_t(c + 80);
    if (c >= 0x410 && c <= 0x42F)
        return char16_t(c + 32);
    if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF) || (c >= 0x4D0 && c <= 0x52F))
        return evenUp(c);
    // This capital's small form lies at the far end of the block, which also shifts the pairs
    // after it to odd capitals.
    if (c == 0x4C0)
        return 0x4CF;
    if (c >= 0x4C1 && c <= 0x4CE)
        return oddUp(c);
    if (c >= 0x531 && c <= 0x556)
        return char16_t(c + 48);
    if ((c >= 0x1E00 && c <= 0x1E95) || (c >= 0x1EA0 && c <= 0x1EFF))
        return evenUp(c);
    if (c >= 0xFF21 && c <= 0xFF3A)
        return char16_t(c + 32);
    // Surrogate halves end up here, so letters outside the basic plane keep their case.
    return c;
}

uint32_t Path::HashText(std::u16string_view text)
{
    // Matches the initial m_hash of a default-constructed path, so that it equals one set from an
    // empty text.
    if (text.empty())
        return 0;
    uint32_t h = kFnvOffset;
    for (char16_t unit : text)
    {
        // Each unit is fed as two bytes, low one first, whatever the machine's byte order: "a"
        // gives 0x61, then 0x00. The product wraps modulo 2^32.
        h = (h ^ static_cast<uint8_t>(unit & 0xFF)) * kFnvPrime;
        h = (h ^ static_cast<uint8_t>(unit >> 8)) * kFnvPrime;
    }
    return h;
}

void Path::Set(std::u16string_view text)
{
    // Built apart from m_text, so the argument may be a view of this path's own text.
    std::u16string canonical;
    if (!Canonicalise(text, canonical))
        canonical.clear();
    for (char16_t& c : canonical)
        c = LowerUnit(c);
    m_text = std::move(canonical);
    Rehash();
}

const Path& Path::Empty()
{
    static const Path s_empty;
    return s_empty;
}

Path Path::Join(const Path& a, const Path& b)
{
    if (b.IsEmpty())
        return a;
    // Without this test the added separator would make a relative b absolute.
    if (a.IsEmpty())
        return b;
    return Path(a.m_text + u"/" + b.m_text);
}

Path Path::Join(const Path& a, std::u16string_view s)
{
    if (s.empty())
        return a;
    if (a.IsEmpty())
        return Path(s);
    // The suffix is raw text and is normalised together with a, so its ".." can fold parts of a:
    // "a/b" with "../c" gives "a/c".
    std::u16string t = a.m_text;
    t += u'/';
    t.append(s);
    return Path(t);
}

Path Path::JoinText(std::u16string_view p, std::u16string_view s)
{
    // An empty p leaves a leading separator: "x" becomes "/x" here, where Join gives "x".
    std::u16string t(p);
    t += u'/';
    t.append(s);
    return Path(t);
}

Path::DirName Path::SplitDirName(const Path& p)
{
    size_t slash = p.m_text.rfind(u'/');
    if (slash == std::u16string::npos)
        return {Path(), p.m_text};
    // For "/x" the directory text is empty, so the leading separator is in neither half.
    return {Path(std::u16string_view(p.m_text).substr(0, slash)), p.m_text.substr(slash + 1)};
}

Path Path::Parent(const Path& p)
{
    size_t slash = p.m_text.rfind(u'/');
    if (slash == std::u16string::npos)
        return Path();
    return Path(std::u16string_view(p.m_text).substr(0, slash));
}

std::u16string Path::FileName(const Path& p)
{
    size_t slash = p.m_text.rfind(u'/');
    return slash == std::u16string::npos ? p.m_text : p.m_text.substr(slash + 1);
}

std::u16string Path::Extension(const Path& p)
{
    size_t dot = p.m_text.rfind(u'.');
    return dot == std::u16string::npos ? std::u16string() : p.m_text.substr(dot);
}

std::vector<std::u16string> Path::Components(const Path& p)
{
    std::vector<std::u16string> out;
    size_t start = 0;
    for (;;)
    {
        size_t slash = p.m_text.find(u'/', start);
        if (slash == std::u16string::npos)
        {
            out.push_back(p.m_text.substr(start));
            return out;
        }
        // Skips the empty text before a leading separator: "/a/b" gives a and b.
        if (slash > start)
            out.push_back(p.m_text.substr(start, slash - start));
        start = slash + 1;
    }
}

bool Path::HasDrive(const Path& p) { return p.m_text.find(u':') != std::u16string::npos; }

void Path::StripSuffix(Path& p, const std::vector<std::u16string>& suffixes)
{
    for (const std::u16string& s : suffixes)
    {
        // The length test comes first because the subtraction is unsigned and would wrap. Only the
        // first match in list order is removed: with ".b" and ".a", "x.a.b" becomes "x.a".
        if (s.size() <= p.m_text.size() && p.m_text.compare(p.m_text.size() - s.size(), s.size(), s) == 0)
        {
            p.m_text.resize(p.m_text.size() - s.size());
            break;
        }
    }
    p.Rehash();
}

void Path::ReplaceExtension(Path& p, std::u16string_view extension)
{
    size_t dot = p.m_text.rfind(u'.');
    if (dot != std::u16string::npos)
    {
        // The old dot goes too, so the extension brings its own: "a/b.txt" with ".dds" becomes
        // "a/b.dds", and an empty one just strips.
        p.m_text.resize(dot);
        p.m_text.append(extension);
    }
    else if (!extension.empty())
        p.m_text.append(extension);
    p.Rehash();
}

void Path::ReplaceFileName(Path& p, std::u16string_view name)
{
    size_t slash = p.m_text.rfind(u'/');
    if (slash != std::u16string::npos)
    {
        // Keeps the slash itself, so the name is appended without one.
        p.m_text.resize(slash + 1);
        p.m_text.append(name);
    }
    else
        p.m_text.assign(name);
    p.Rehash();
}

std::u16string Path::ToNative(const Path& p) { return p.m_text; }

bool Path::Less(const Path& a, const Path& b)
{
    // The resulting order is not alphabetical, so paths of one folder need not be neighbours in a
    // sorted container.
    if (a.m_hash != b.m_hash)
        return a.m_hash < b.m_hash;
    return a.m_text < b.m_text;
}

bool Path::Equals(const Path& a, const Path& b) { return a.m_hash == b.m_hash && a.m_text == b.m_text; }
} // namespace Tarnex
