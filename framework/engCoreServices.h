// Connects the core utilities to the services the framework can give them: the user folder and
// the current drawing colour, both from the engine.
#pragma once

// Installs the framework's providers into CoreServices; the application calls it once at start.
// The log and the localised texts are installed by the application log and the string table.
void engInstallCoreServices();
