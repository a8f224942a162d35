// The process-wide flag and its one-level saved copy.
#include "core/GlobalFlag.h"

void GlobalFlag::PushClear()
{
    s_saved = s_flag;
    s_flag = false;
}

void GlobalFlag::PushSet()
{
    s_saved = s_flag;
    s_flag = true;
}

bool GlobalFlag::Pop()
{
    s_flag = s_saved;
    return s_flag;
}
