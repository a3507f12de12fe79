// Parsing of the "ADDR:PORT" listening addresses of the command line.
#pragma once

#ifndef LP_BUILDING_BRIDGE
#error "detail/ headers are internal to lp_bridge; use its public headers"
#endif

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/socket.h>

namespace bridge::detail {

// A socket address to listen on.
struct TListenAddress {
  sockaddr_storage Storage{};
  socklen_t Length = 0;
  bool IsIpv6 = false;
};

// Parses TEXT as "IPV4:PORT", "[IPV6]:PORT" or "localhost:PORT" (port 0 to
// 65535; 0 lets the system choose). Host names other than localhost are
// refused so a server never listens somewhere a DNS answer chose. Returns
// false with ERROR set on anything else.
bool ParseListenAddress(std::string_view text, TListenAddress &out, std::string &error);

// Sets the port of ADDRESS (after the system chose one for port 0).
void SetPort(TListenAddress &address, uint16_t port);

// "127.0.0.1:8080" or "[::1]:8080" for a bound socket address.
std::string FormatAddress(const sockaddr *address);

} // namespace bridge::detail
