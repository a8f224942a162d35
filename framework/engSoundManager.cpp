// The sound catalogue's singleton.
#include "framework/engSoundManager.h"

engSoundManager* engSoundManager::Instance()
{
    static engSoundManager* s_instance = new engSoundManager();
    return s_instance;
}
