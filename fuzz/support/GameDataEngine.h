// The memory engine of the fuzz targets that read the game's XML data: made once, with the game's
// data source installed and an empty resources file, which tells the game that its data package
// exists. For targets that link the game.
#pragma once

#include "Source/Game/saves/GameXmlDataSource.h"
#include "core/CoreServices.h"
#include "framework/engBaseObject.h"
#include "fuzz/support/FuzzCheck.h"
#include "fuzz/support/MemoryFileEngine.h"

namespace fuzzsupport
{
inline MemoryFileEngine* GameDataEngine()
{
    static MemoryFileEngine* s_engine = [] {
        auto* engine = new MemoryFileEngine();
        engSetEngine(engine);
        CoreServices::SetLog(&QuietLog);
        GameXmlDataSource::Install();
        engine->files[u"data/voduv_resources.xml"] = "<resources/>";
        return engine;
    }();
    return s_engine;
}
} // namespace fuzzsupport
