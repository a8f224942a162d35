// The job manager's steps that make or store creatures: an ambush creature, and the creature block
// of a saved colony. They live beside the creatures so that the job layer needs none of their
// headers.
#include "Source/Game/ai/AIManager.h"

#include "Source/Game/creatures/MonstersManager.h"

bool AIManager::CreateAmbushCreature(const char* kind, const CellPos& cell)
{
    GameObject* made = nullptr;
    MonstersManager::Instance()->CreateCreature(String(kind), vec2i(cell.x, cell.y), true, &made);
    return made != nullptr;
}

bool AIManager::SaveCreatureBlock(IByteStream& stream) { return MonstersManager::Instance()->SaveState(stream); }

bool AIManager::LoadCreatureBlock(IByteStream& stream) { return MonstersManager::Instance()->LoadState(stream); }
