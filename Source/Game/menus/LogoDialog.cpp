// The start-up logos and their behaviour tree.
#include "Source/Game/menus/LogoDialog.h"

#include "Source/Game/ai/BehaviourComposites.h"
#include "Source/Game/ai/BehaviourLayoutAnimation.h"
#include "framework/engInput.h"
#include "framework/layout/engLayout.h"
#include "framework/layout/engLayoutObject.h"

#include <utility>
#include <vector>

namespace
{
// The left button or the space bar is down.
bool SkipHeld()
{
    // Reads the present state, not a click event, so a button already held down when the test is
    // first made counts as well.
    const engInput* input = engInput::Instance();
    return input->GetMouseButton(0) != 0 || input->GetKeyState(LogoDialog::kKeySpace) != 0;
}
} // namespace

// Builds the sequence fade, stay, close; the order of the steps vector is the order in which they
// run.
LogoDialog::LogoDialog() : Dialog(String("logo"), false, false)
{
    using namespace Behaviour;
    std::vector<NodePtr> waits;
    waits.push_back(std::make_unique<Wait>("", kShowSeconds, kShowSpread));
    waits.push_back(std::make_unique<ConditionRun>("", std::function<bool()>(&SkipHeld)));
    std::vector<NodePtr> steps;
    steps.push_back(std::make_unique<LayoutAnimation>("LayoutAnimation", GetLayout(), "Fade", false));
    // Either child is enough to finish this step: the timer running out or the skip key. The skip
    // test belongs to this step only, so holding the key does not cut the fade short.
    steps.push_back(std::make_unique<Parallel>("", std::move(waits), 1, 1));
    // The lambda keeps a bare this pointer, which holds because the window owns the tree and the
    // tree cannot outlive it.
    steps.push_back(std::make_unique<Action>("Action", std::function<NodeStatus(TickContext)>([this](TickContext) {
                                                 Close();
                                                 return kSuccess;
                                             })));
    m_tree = std::make_unique<Root>("Root", nullptr, std::make_unique<MemSequence>("Sequence", std::move(steps)));
}

LogoDialog::~LogoDialog() = default;

void LogoDialog::Show()
{
    Dialog::Show();
    if (engLayoutObject* logos = FindElement("common"))
        logos->SetVisible(true);
}

uint32_t LogoDialog::Update(float dt)
{
    // Nothing to show: the sequence goes on at once.
    if (GetLayout()->GetChildCount() == 0)
        Close();
    else
        m_tree->Tick(Behaviour::TickContext{dt});
    // The base runs after the tree, also in the frame in which Close was called, and its answer is
    // the one returned.
    return Dialog::Update(dt);
}
