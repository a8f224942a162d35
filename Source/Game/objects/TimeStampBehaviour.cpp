// The time stamp: taken on awaking, kept through saves.
#include "Source/Game/objects/TimeStampBehaviour.h"

#include "Source/Game/objects/GameBehaviourFactory.h"
#include "Source/Game/objects/WorldClock.h"
#include "core/RecordIo.h"

// Copies the global world clock into one float on awaking; saving writes that float and loading
// reads it back, so a reloaded object keeps its earlier stamp.
REGISTER_GAME_BEHAVIOUR(TimeStampBehaviour)

TimeStampBehaviour::TimeStampBehaviour() { SetSaveable(true); }

void TimeStampBehaviour::Awake() { m_stamp = WorldClock; }

void TimeStampBehaviour::SaveState(IByteStream& stream) { RecordIo::Writer(stream).Float(m_stamp); }

bool TimeStampBehaviour::LoadState(IByteStream& stream) { return RecordIo::Reader(stream).Float(m_stamp).Ok(); }
