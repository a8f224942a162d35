// Connects the core utilities to the services the framework can give them: the user folder and
// the current drawing colour from the engine, and the localised texts.
#pragma once

// Installs the framework's providers into CoreServices; the application calls it once at start.
// The log is installed by the application log itself.
void engInstallCoreServices();
