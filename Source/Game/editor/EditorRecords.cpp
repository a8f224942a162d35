// The readers of the world editor's records.
#include "Source/Game/editor/EditorRecords.h"

#include "Source/Game/editor/EditorDataLoaders.h"
#include "core/XmlParam.h"

// Overwrites every field and keeps the element in node, so that PreviewScale can later tell a
// missing "scale" from one written as 0.
void EditorAnimationSpine::Read(const engXmlNode& element)
{
    const TiXmlElement* e = element.Element();
    const char* own = element.GetName();
    name = own ? own : "";
    path = XmlParam::GetString(e, "path", String()).c_str();
    json = XmlParam::GetString(e, "json", String()).c_str();
    scale = XmlParam::GetFloat(e, "scale", 0.0f);
    mirror = EditorDataLoaders::Flag(element, "mirror", false);
    mod = XmlParam::GetString(e, "mod", String()).c_str();
    node = element;
    firstFlag = false;
    secondFlag = false;
    const vec2f offset = XmlParam::GetXY(e, "offset", vec2f(0.0f, 0.0f));
    offsetX = offset.x;
    offsetY = offset.y;
}

float EditorAnimationSpine::PreviewScale() const
{
    // Only a scale of 0 needs the element: with the attribute present the 0 is returned as
    // written, while a missing one, or a node that is not valid, gives 1.
    if (scale == 0.0f && !(node.IsValid() && node.GetAttributeText("scale")))
        return 1.0f;
    return scale;
}
