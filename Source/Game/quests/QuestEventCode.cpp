// The quest event codes' values.
#include "Source/Game/quests/QuestEventCode.h"

namespace
{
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
    std::vector<engRequestParam> children;
    if (code == QuestEventCode::Technology)
    {
        if (values.size() >= 2)
            children.push_back(engRequestParam::FromCell(vec2i(values[0], values[1])));
    }
    else if (EndsInCell(code))
    {
        if (!values.empty())
            children.emplace_back(values[0]);
        if (values.size() >= 3)
            children.push_back(engRequestParam::FromCell(vec2i(values[1], values[2])));
    }
    else
    {
        for (int32_t value : values)
            children.emplace_back(value);
    }
    return engRequestParam::FromArray(children);
}
