// Fuzz target: the "properties" attribute text of definition files, parsed into a property set
// and queried and written back the way the game does, with the name tables' bound checked.
#include "core/Properties.h"
#include "core/PropertyNames.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const String text(std::string(reinterpret_cast<const char*>(data), size));
    Properties properties;
    properties.ParseText(text);
    for (int number = 0; number < kPropertyCount; ++number)
    {
        const auto key = static_cast<PropertyEnum>(number);
        (void)properties.GetFloat(key, 200.0f, 10.0f);
        (void)properties.GetString(key);
        (void)properties.GetFlags(key);
        (void)properties.FindValue(key);
    }
    // The text form parses again into a set with the same named properties.
    const String written = properties.ToString();
    Properties again;
    again.ParseText(written);
    if (again.ToString() != written)
        std::abort();

    // Names from outside data never grow the tables past their bound.
    if (PropertyNames::NameSlotCount() > kPropertyNameCount + PropertyNames::kMaxRememberedMisses)
        std::abort();
    return 0;
}
