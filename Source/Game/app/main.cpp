// Program entry of the game: the program's steps are in RunProgram, which the tests run too.
#include "Source/Game/app/ProgramEntry.h"

int main(int argc, char** argv) { return RunProgram(argc, argv); }
