// UTF-8 and wide text conversion through the engine's converters, into buffers the converter owns.
#include "framework/engTextConv.h"

#include "Tarnex/src/IEngine.h"
#include "core/Utf8.h"

engTextConv* engTextConv::Instance()
{
    static engTextConv* s_instance = new engTextConv();
    return s_instance;
}

std::string engTextConv::ToUtf8(std::u16string_view text)
{
    IEngine* engine = engGetEngine();
    if (!engine)
        return std::string();
    std::u16string terminated(text);
    int n = engine->WideToUtf8(terminated.c_str(), m_narrow, kNarrowCapacity);
    if (n <= 0)
        return std::string();
    m_narrow[kNarrowCapacity] = 0;
    return std::string(m_narrow);
}

std::u16string engTextConv::ToWide(std::string_view text)
{
    text = WithoutByteOrderMark(text);
    IEngine* engine = engGetEngine();
    if (!engine)
        return std::u16string();
    std::string terminated(text);
    int n = engine->Utf8ToWide(terminated.c_str(), m_wide, kWideCapacity);
    if (n <= 0)
        return std::u16string();
    m_wide[kWideCapacity] = 0;
    return std::u16string(m_wide);
}
