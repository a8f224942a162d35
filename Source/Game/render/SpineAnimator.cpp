// The skeletal-animation catalogue.
#include "Source/Game/render/SpineAnimator.h"

#include "Source/Game/render/SpineAnimationEntity.h"
#include "core/UpdateTrace.h"

Ref<SpineAnimationEntity> SpineAnimator::CreateEntity(const HashString& name, int32_t flag) const
{
    (void)flag;
    if (!FindAnimation(name))
        return Ref<SpineAnimationEntity>();
    return Ref<SpineAnimationEntity>(new SpineAnimationEntity(name.Text()));
}

void SpineAnimator::Update(float dt) { UpdateTrace::Record("SpineAnimator", dt); }
