// The listening socket a service manager hands over when it starts the
// process on the first connection (socket activation): the manager opens the
// socket itself, so it can be bound before the service runs, with privileges
// the service never has, and connections that arrive while the service
// (re)starts wait in its queue instead of being refused.
#pragma once

#ifndef LP_BUILDING_BRIDGE
#error "detail/ headers are internal to lp_bridge; use its public headers"
#endif

#include <string>

namespace bridge::detail {

// Takes the one socket passed to this process by the LISTEN_PID/LISTEN_FDS
// convention: LISTEN_PID is this process's id, LISTEN_FDS is 1, and the socket
// is descriptor 3. Returns it made non-blocking and close-on-exec, and removes
// LISTEN_PID, LISTEN_FDS and LISTEN_FDNAMES from the environment so that a
// child never takes them for its own. Returns -1 with ERROR set, and leaves
// everything as it was, when no socket was passed to this process (the
// variables are missing, malformed, or meant for another process), when more
// than one was, or when descriptor 3 is not a listening stream socket.
// Not thread-safe (it changes the environment): call it before threads start.
int TakeActivatedSocket(std::string &error);

} // namespace bridge::detail
