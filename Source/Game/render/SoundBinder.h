// Binds the sounds of the sound catalogue to block types (hit, break, open, close, build).
// Stand-in: binds nothing yet, so every block type keeps no sounds; the bindings file and the
// catalogue come with the sounds.
#pragma once

#include <memory>
#include <vector>

class BlockType;

class SoundBinder
{
public:
    static void Bind(std::vector<std::shared_ptr<BlockType>>& blockTypes) { (void)blockTypes; }
};
