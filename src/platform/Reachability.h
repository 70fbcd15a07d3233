// Whether the machine can reach the internet, as the system's network service sees it.
#pragma once

namespace Reachability {

enum class State { Online, Offline, Unknown };

// The system's current view. Unknown when no network service answers (no backend on this system, or no
// application object yet).
State currentState();

// True unless the system says the internet is out of reach. An Unknown state counts as reachable: on a
// system without a network service the connection attempt itself reports what went wrong.
bool isInternetReachable();

} // namespace Reachability
