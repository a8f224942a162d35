// The tornadoes and the search for the nearest one.
#include "Source/Game/environment/TornadoEntity.h"

#include <algorithm>
#include <cmath>

namespace
{
std::vector<TornadoEntity*>& Tornadoes()
{
    static std::vector<TornadoEntity*> list;
    return list;
}
} // namespace

TornadoEntity::TornadoEntity() { Tornadoes().push_back(this); }

TornadoEntity::~TornadoEntity()
{
    std::vector<TornadoEntity*>& list = Tornadoes();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

const std::vector<TornadoEntity*>& TornadoEntity::GetAll() { return Tornadoes(); }

TornadoEntity* FindNearestTornado(const vec2i& cell)
{
    TornadoEntity* nearest = nullptr;
    int64_t best = 0;
    for (TornadoEntity* tornado : Tornadoes())
    {
        const vec2i& at = tornado->GetCellPos();
        const int64_t dx = at.x - cell.x;
        const int64_t dy = at.y - cell.y;
        const int64_t distance = dx * dx + dy * dy;
        if (!nearest || distance < best)
        {
            nearest = tornado;
            best = distance;
        }
    }
    return nearest;
}

TornadoEntity* FindTornadoCovering(const vec2i& cell)
{
    for (TornadoEntity* tornado : Tornadoes())
    {
        const vec2i& at = tornado->GetCellPos();
        const int32_t cellSize = tornado->GetTransform()->GetCellSize();
        if (cellSize <= 0 || cell.y > at.y)
            continue;
        const float columns = std::fabs(static_cast<float>(cell.x - at.x)) * static_cast<float>(cellSize);
        if (columns <= tornado->size * 0.5f)
            return tornado;
    }
    return nullptr;
}
