// Where a block's or a resource's picture lies inside a cell: its size from the picture's size
// and the cell size, and its offset from the cell's top-left corner by the alignment properties.
#pragma once

#include "core/Vec2.h"

class Properties;

// size and offset of the picture of size imageSize in a cell of side cellSize, read from the
// properties "max_image", "scale_yaxis", "scale_xaxis", "scale", "draw_align" (else "align"),
// "draw_offset_x" and "draw_offset_y"; the size is multiplied by scale. Without properties
// nothing is written. offset is only written where a rule places the picture, so callers start
// it at (0, 0).
void ComputeResourceImageRect(const Properties* properties, const vec2f& imageSize, bool mirrored, float cellSize,
                              vec2f& offset, vec2f& size, float scale);
