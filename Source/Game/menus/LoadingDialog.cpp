// The loading screen.
#include "Source/Game/menus/LoadingDialog.h"

#include "core/Random.h"
#include "framework/engDraw.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutObject.h"
#include "framework/layout/engRequestParam.h"

void LoadingDialog::Show()
{
    const float height = static_cast<float>(engGetScreenSize().y);
    Dialog::Show();
    SetScale(height / kBaseHeight);
    Realign();
    std::vector<engLayoutObject*> pictures;
    CollectChildren("common", pictures);
    for (engLayoutObject* picture : pictures)
        picture->SetVisible(false);
    if (!pictures.empty())
        pictures[static_cast<size_t>(Random::Int(static_cast<int>(pictures.size())))]->SetVisible(true);
}

void LoadingDialog::SetPhase(int32_t phase)
{
    m_phase = phase;
    if (engLayoutObject* mods = FindElement("loading_mods"))
        mods->SetVisible(phase == kPhaseMods);
    if (engLayoutObject* data = FindElement("loading"))
        data->SetVisible(phase == kPhaseData);
}

void LoadingDialog::SetProgress(float percent)
{
    m_progress = percent;
    if (engLayoutObject* bar = FindElement("bar"))
        bar->DeliverRequest(nullptr, engLayoutObject::kRequestCustom, engRequestParam(percent / 100.0f));
}

void LoadingDialog::CollectChildren(std::string_view name, std::vector<engLayoutObject*>& list) const
{
    const engLayoutObject* parent = FindElement(name);
    if (!parent)
        return;
    for (int i = 0; i < parent->GetChildCount(); ++i)
        list.push_back(parent->GetChild(i));
}
