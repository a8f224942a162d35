// The loading screen.
#include "Source/Game/menus/LoadingDialog.h"

#include "core/Random.h"
#include "framework/engDraw.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutObject.h"
#include "framework/layout/engRequestParam.h"

namespace
{
// Loads an object and its children as the layout's preloading does, leaving out paused objects
// and what they hold.
void PreloadUnpausedLoadingObjects(engLayoutObject* object)
{
    if (object->GetFlag(engLayoutObject::kFlagPaused))
        return;
    object->Precache();
    for (int i = 0; i < object->GetChildCount(); ++i)
        PreloadUnpausedLoadingObjects(object->GetChild(i));
}
} // namespace

void LoadingDialog::Show()
{
    const bool wasShown = IsShown();
    // The picture is chosen before the window loads its pictures: the others are never drawn
    // while this window lives, so they stay paused (a paused object's update loads nothing) and
    // the preloading below leaves them out. Only the shown picture is decoded.
    std::vector<engLayoutObject*> pictures;
    CollectChildren("common", pictures);
    const size_t shown = pictures.empty() ? 0 : static_cast<size_t>(Random::Int(static_cast<int>(pictures.size())));
    for (size_t i = 0; i < pictures.size(); ++i)
    {
        pictures[i]->SetVisible(i == shown);
        pictures[i]->SetFlag(engLayoutObject::kFlagPaused, i != shown);
    }
    SetPreloadOnShow(false);
    Dialog::Show();
    engLayout* layout = GetLayout();
    if (!wasShown)
    {
        // What the window's own preloading does (the layout's LoadAll, its update, the requests
        // cleared), without the paused pictures.
        layout->Precache();
        for (int i = 0; i < layout->GetChildCount(); ++i)
            PreloadUnpausedLoadingObjects(layout->GetChild(i));
        layout->Update(0.0f);
        layout->Update(0.0f);
        layout->ClearRequests();
    }
    const float height = static_cast<float>(engGetScreenSize().y);
    SetScale(height / kBaseHeight);
    Realign();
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
