// UTF-8 and wide text conversion through the engine's converters.
#include "framework/engTextConv.h"

#include "Tarnex/src/IEngine.h"
#include "core/Utf8.h"

#include <limits>

engTextConv* engTextConv::Instance()
{
    static engTextConv* s_instance = new engTextConv();
    return s_instance;
}

namespace
{
// Converts through target (capacity units, the terminator included) and copies the result out;
// a text longer than the shared buffer is converted straight into a result of its own size.
template <class Out, class In, class Convert>
Out Converted(const In& terminated, size_t needed, typename Out::value_type* shared, int sharedCapacity,
              Convert convert)
{
    if (needed > static_cast<size_t>(std::numeric_limits<int>::max() / 4))
        return Out();
    if (needed <= static_cast<size_t>(sharedCapacity))
    {
        const int n = convert(terminated.c_str(), shared, sharedCapacity);
        return n > 0 ? Out(shared, static_cast<size_t>(n - 1)) : Out();
    }
    Out result(needed, typename Out::value_type(0));
    const int n = convert(terminated.c_str(), result.data(), static_cast<int>(needed));
    if (n <= 0)
        return Out();
    result.resize(static_cast<size_t>(n - 1));
    return result;
}
} // namespace

// A wide character takes at most three UTF-8 bytes (a surrogate pair four for two characters).
std::string engTextConv::ToUtf8(std::u16string_view text)
{
    IEngine* engine = engGetEngine();
    if (!engine)
        return std::string();
    return Converted<std::string>(std::u16string(text), text.size() * 3 + 1, m_buffer.narrow, kNarrowCapacity,
                                  [engine](const char16_t* source, char* target, int capacity) {
                                      return engine->WideToUtf8(source, target, capacity);
                                  });
}

// UTF-8 never gives more characters than it has bytes.
std::u16string engTextConv::ToWide(std::string_view text)
{
    text = WithoutByteOrderMark(text);
    IEngine* engine = engGetEngine();
    if (!engine)
        return std::u16string();
    return Converted<std::u16string>(std::string(text), text.size() + 1, m_buffer.wide, kWideCapacity,
                                     [engine](const char* source, char16_t* target, int capacity) {
                                         return engine->Utf8ToWide(source, target, capacity);
                                     });
}

void engTextConv::AppendWide(std::string_view text, std::u16string& out)
{
    text = WithoutByteOrderMark(text);
    IEngine* engine = engGetEngine();
    const size_t needed = text.size() + 1;
    if (!engine || needed > static_cast<size_t>(std::numeric_limits<int>::max() / 4))
        return;
    m_terminated.assign(text);
    if (needed <= static_cast<size_t>(kWideCapacity))
    {
        const int n = engine->Utf8ToWide(m_terminated.c_str(), m_buffer.wide, kWideCapacity);
        if (n > 0)
            out.append(m_buffer.wide, static_cast<size_t>(n - 1));
        return;
    }
    const size_t start = out.size();
    out.resize(start + needed);
    const int n = engine->Utf8ToWide(m_terminated.c_str(), out.data() + start, static_cast<int>(needed));
    out.resize(n > 0 ? start + static_cast<size_t>(n - 1) : start);
}
