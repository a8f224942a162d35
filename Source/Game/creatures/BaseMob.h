// The data-driven monster: its behaviour comes from its parameters and the behaviours on its
// object.
// Stand-in: a creature of the combat layer; the monster and creature bases, its own parameters,
// targets and the battle step come with the creature framework.
#pragma once

#include "Source/Game/ai/AI.h"
#include "Source/Game/ai/PassRights.h"
#include "Source/Game/ai/PathContainer.h"
#include "Source/Game/ai/PathfindingBehaviour.h"
#include "Source/Game/combat/Battle.h"

class BaseMob : public Battle
{
public:
    explicit BaseMob(const String& kindName = String()) : Battle(kindName) {}

    // The path the creature walks.
    PathContainer& GetPathContainer() { return *GetPath(); }

    // The base's parameters; a mob treats doors as solid ground and wall.
    TiXmlElement* LoadParams() override
    {
        TiXmlElement* definition = AI::LoadParams();
        GetSolidRules().Add(new PassRightsBlockDoor());
        return definition;
    }

    // The steps up and sideways follow the mob's pathfinding behaviour when it has one.
    bool CanMoveUp(const vec2i& neighbour, const SearchNode& node) const override
    {
        if (const auto* rules = GetComponent<PathfindingBehaviour>())
            return rules->CanMoveUp(neighbour, node.node, node);
        return AI::CanMoveUp(neighbour, node);
    }
    bool CanMoveBetween(const vec2i& neighbour, const SearchNode& node) const override
    {
        if (const auto* rules = GetComponent<PathfindingBehaviour>())
            return rules->CanMoveSideways(neighbour, node.node, node);
        return AI::CanMoveBetween(neighbour, node);
    }
};
