// The protocol sessions of the two fronts, made without a socket: the fronts
// give them to the connection engine, and the fuzz targets feed them bytes
// directly.
#pragma once

#ifndef LP_BUILDING_BRIDGE
#error "detail/ headers are internal to lp_bridge; use its public headers"
#endif

#include "detail/SocketServer.h"

#include <memory>

namespace bridge {
class TRequestHandler;
}

namespace bridge::detail {

// One HTTP/1.1 connection's session: strict requests, keep-alive,
// pipelining, "Expect: 100-continue"; every request goes to HANDLER, which
// must outlive the session.
std::unique_ptr<TSession> NewHttpSession(TRequestHandler &handler);

// One FastCGI connection's session (responder role, no multiplexing);
// HANDLER must outlive it.
std::unique_ptr<TSession> NewFastCgiSession(TRequestHandler &handler);

} // namespace bridge::detail
