// The collection editor window, which the world editor's main menu opens and its frame polls.
// Stand-in: the window itself, with what it edits, comes with the other editors; here only what
// the world editor asks of it every frame.
#pragma once

class CollectionEditor
{
public:
    virtual ~CollectionEditor() = default;
    // Runs the window for one frame; true once the user has closed it.
    virtual bool IsFinished() = 0;
};
