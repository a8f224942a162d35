// The common last step of every layout factory's Create.
#include "framework/layout/engLayoutFactory.h"

#include "framework/layout/engLayoutObject.h"

engLayoutObject* engLayoutFactory::Setup(engLayoutObject* object, const std::string& name)
{
    object->SetClassName(m_typeName);
    object->SetName(name);
    OnCreated(object);
    return object;
}
