// Where the recipe file lives: the shipped "data/recipes.xml" and the copy in the user folder
// that the recipe editor writes. The shipped content may not be writable, so edits always go to
// the user's copy, and every reader takes that copy first when it exists.
#pragma once

#include <string>

class engXml;

class RecipeFile
{
public:
    // The shipped file, relative to the game's data.
    static constexpr const char* kPath = "data/recipes.xml";

    // The user's copy: the user folder followed by kPath; empty without a user folder.
    static std::u16string UserCopyPath();
    // Loads the user's copy (falling back on its backup); false when there is none or neither
    // loads.
    static bool LoadUserCopy(engXml& document);
    // The user's copy when it exists, else the shipped file; false when neither loads.
    static bool Load(engXml& document);
    // Writes the document as the user's copy through a temporary file, the old copy kept as its
    // backup, so that a failed write leaves the old copy. False without a user folder (nothing is
    // saved) or when the write failed; both are logged.
    static bool Save(engXml& document);
};
