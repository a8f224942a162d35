// Class names from run-time type information, as the object system saves and looks them up.
#pragma once

#include "core/BaseString.h"

#include <typeinfo>

// Removes every "class", trims spaces at both ends and drops leading digits.
String StripClassKeyword(const char* text);
// The bare, namespace-qualified class name of a type ("GameObject", "Behaviour::AIGoto").
String TypeNameOf(const std::type_info& type);

template <class T>
String TypeNameOf(const T& object)
{
    return TypeNameOf(typeid(object));
}
