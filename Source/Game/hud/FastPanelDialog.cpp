// The heads-up display, for now its selections and slots.
#include "Source/Game/hud/FastPanelDialog.h"

#include "Source/Game/ai/AI.h"
#include "Source/Game/ai/AIManager.h"
#include "Source/Game/dwarves/IDwarf.h"
#include "core/UpdateTrace.h"

#include <algorithm>

FastPanelDialog::FastPanelDialog() : Dialog(String("ui_fastpanel"))
{
    m_slots.fill(-1);
    s_current = this;
}

FastPanelDialog::~FastPanelDialog()
{
    if (s_current == this)
        s_current = nullptr;
}

uint32_t FastPanelDialog::Update(float dt)
{
    UpdateTrace::Record("FastPanelDialog", dt);
    return Dialog::Update(dt);
}

void FastPanelDialog::Reset()
{
    m_slots.fill(-1);
    m_selected.Set(nullptr);
}

void FastPanelDialog::SelectCharacter(GameObject* character)
{
    m_selected.Set(character);
    UpdateCharacterPanel();
}

Worker* FastPanelDialog::GetSubPanel() const
{
    IDwarf* dwarf = IDwarf::OfObject(m_selected.Get());
    return dwarf ? &dwarf->Self() : nullptr;
}

void FastPanelDialog::SelectNextWorker()
{
    AIManager* manager = AIManager::InstanceIfExists();
    if (!manager)
        return;
    const std::vector<Worker*>& workers = manager->GetWorkers();
    const auto current = std::find(workers.begin(), workers.end(), GetSubPanel());
    const size_t start = current == workers.end() ? 0 : static_cast<size_t>(current - workers.begin()) + 1;
    for (size_t i = 0; i < workers.size(); ++i)
    {
        IDwarf* candidate = IDwarf::Of(workers[(start + i) % workers.size()]);
        if (candidate->IsAlive())
        {
            SelectCharacter(&candidate->Creature());
            return;
        }
    }
}

void FastPanelDialog::OnNumberKey(int32_t number)
{
    if (number >= 0 && number <= 9)
        m_chosenSlot = number;
}

int32_t FastPanelDialog::GetSlot(int32_t index) const
{
    return index >= 0 && index < kSlotCount ? m_slots[static_cast<size_t>(index)] : -1;
}

void FastPanelDialog::SetSlot(int32_t index, int32_t resource)
{
    if (index >= 0 && index < kSlotCount)
        m_slots[static_cast<size_t>(index)] = resource;
}

int FastPanelDialog::GetRefreshCount(const std::string& name) const
{
    auto it = m_refreshes.find(name);
    return it == m_refreshes.end() ? 0 : it->second;
}
