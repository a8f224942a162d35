// World vertices of whatever a slot shows, whatever its kind.
#pragma once

namespace Skel
{
class Attachment;
class Slot;

// Floats of an attachment's world vertices: 8 for a region, x and y of every vertex or corner of
// the other kinds.
int WorldVerticesLength(const Attachment& attachment);
// Writes the world vertices of the slot's attachment into out and returns how many floats they
// take; 0, writing nothing, when the slot shows nothing or they need more than capacity floats.
int ComputeSlotWorldVertices(const Slot& slot, float* out, int capacity);
} // namespace Skel
