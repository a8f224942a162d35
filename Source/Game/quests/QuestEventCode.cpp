// The quest event codes' values.
#include "Source/Game/quests/QuestEventCode.h"

namespace
{
// Wider than IsPositionalQuestEvent: DigResource and Collect carry a cell too, but do not set the
// place where a task was completed.
bool EndsInCell(QuestEventCode code)
{
    switch (code)
    {
    case QuestEventCode::DigBlock:
    case QuestEventCode::BuildBlock:
    case QuestEventCode::HouseActivate:
    case QuestEventCode::HouseArea:
    case QuestEventCode::DigResource:
    case QuestEventCode::Collect:
    case QuestEventCode::FindHidden: return true;
    default: return false;
    }
}

// The list (x, y), as engRequestParam::FromCell makes it, written into the value in place.
void SetCellValue(engRequestParam& value, int32_t x, int32_t y)
{
    // The list gets its two places first, so that both children exist when they are set.
    value.ResizeList(2);
    value.GetChildToSet(0).SetInt(x);
    value.GetChildToSet(1).SetInt(y);
}
} // namespace

bool IsPositionalQuestEvent(QuestEventCode code)
{
    switch (code)
    {
    case QuestEventCode::DigBlock:
    case QuestEventCode::BuildBlock:
    case QuestEventCode::HouseActivate:
    case QuestEventCode::HouseArea:
    case QuestEventCode::FindHidden: return true;
    default: return false;
    }
}

engRequestParam MakeQuestEventData(QuestEventCode code, const std::vector<int32_t>& values)
{
    engRequestParam data;
    FillQuestEventData(code, values, data);
    return data;
}

void FillQuestEventData(QuestEventCode code, const std::vector<int32_t>& values, engRequestParam& out)
{
    if (code == QuestEventCode::Technology)
    {
        // Column and row are both needed; with fewer than two integers the list is empty.
        out.ResizeList(values.size() >= 2 ? 1 : 0);
        if (values.size() >= 2)
            SetCellValue(out.GetChildToSet(0), values[0], values[1]);
    }
    else if (EndsInCell(code))
    {
        // The integers 5, 10, 20 become the list 5, (10, 20). With 5, 10 the cell is incomplete
        // and only 5 remains. The size is set exactly, so nothing is left in out from an earlier,
        // longer event.
        out.ResizeList((values.empty() ? 0 : 1) + (values.size() >= 3 ? 1 : 0));
        if (!values.empty())
            out.GetChildToSet(0).SetInt(values[0]);
        if (values.size() >= 3)
            SetCellValue(out.GetChildToSet(1), values[1], values[2]);
    }
    else
    {
        // Codes without a cell keep the integers flat, in their order.
        out.ResizeList(values.size());
        for (size_t i = 0; i < values.size(); ++i)
            out.GetChildToSet(i).SetInt(values[i]);
    }
}
