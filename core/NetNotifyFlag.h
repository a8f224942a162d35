// The network send switch: on in normal play; senders of world changes to the peers test it, and
// code that applies a peer's change switches it off meanwhile, so that nothing is sent back.
#pragma once

#include <vector>

inline bool NetNotifyFlag = true;

namespace NetNotifyDetail
{
inline std::vector<bool>& Saved()
{
    static std::vector<bool> s_saved;
    return s_saved;
}
} // namespace NetNotifyDetail

// Save the switch and turn it off (or on); PopNetworkSendSwitch restores the saved value.
inline void PushNetworkSendSwitch()
{
    NetNotifyDetail::Saved().push_back(NetNotifyFlag);
    NetNotifyFlag = false;
}
inline void PushNetworkSendSwitchOn()
{
    NetNotifyDetail::Saved().push_back(NetNotifyFlag);
    NetNotifyFlag = true;
}
inline void PopNetworkSendSwitch()
{
    auto& saved = NetNotifyDetail::Saved();
    if (saved.empty())
        return;
    NetNotifyFlag = saved.back();
    saved.pop_back();
}
