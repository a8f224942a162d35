// Small record makers of the world editor's tests.
#pragma once

#include "Source/Game/editor/WorldEditor.h"

namespace editortest
{
inline WorldEditor::PropertyData Value(const char* name, const char* value)
{
    WorldEditor::PropertyData data;
    data.name = name;
    data.value = value;
    return data;
}

inline WorldEditor::Entity_Param Param(const char* name, const char* value)
{
    WorldEditor::Entity_Param param;
    param.name = name;
    param.value = value;
    return param;
}
} // namespace editortest
