// A range of a skeleton's slots drawn in a layer's turn.
#include "Source/Game/buildings/SpineSimplyDrawer.h"

#include "Source/Game/render/Scale.h"

void SpineSimplyDrawer::Draw()
{
    SpineAnimationEntity* skeleton = m_skeleton.Get();
    if (!skeleton)
        return;
    skeleton->SetDrawRange(m_first, m_last);
    skeleton->SetScale(m_scale * Scale::GetZoom());
    skeleton->Draw(m_position, m_mirror, 0.0f);
}
