/*
 * Converts between the text form of a listening address and the socket structure, in both
 * directions. ParseListenAddress fills the storage, length and family flag together; SetPort
 * relies on that flag, while FormatAddress looks at the family in the address itself. Ports are
 * kept in network byte order inside the structures.
 */
#include "detail/Address.h"

#include <arpa/inet.h>
#include <charconv>
#include <cstring>
#include <netinet/in.h>

namespace bridge::detail {

bool ParseListenAddress(std::string_view text, TListenAddress &out, std::string &error) {
  // The last colon separates the port, so "[::1]:8080" splits into "[::1]" and "8080" although the
  // address has colons of its own.
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) {
    error = "expected ADDRESS:PORT, got \"" + std::string(text) + "\"";
    return false;
  }
  std::string host(text.substr(0, colon));
  const std::string_view portText = text.substr(colon + 1);
  unsigned port = 0;
  const auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
  // The end check refuses trailing characters: "80x" parses as 80 but stops before the x. A number
  // too big for unsigned is caught by ec, and 65536 by the range test.
  if (portText.empty() || ec != std::errc() || end != portText.data() + portText.size() ||
      port > 65535) {
    error = "invalid port \"" + std::string(portText) + "\"";
    return false;
  }
  // Clears what an earlier parse left. If the host then proves invalid, OUT has been changed but
  // its Length is still 0.
  out = TListenAddress();
  if (host == "localhost") host = "127.0.0.1";
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    auto *v6 = reinterpret_cast<sockaddr_in6 *>(&out.Storage);
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET6, host.substr(1, host.size() - 2).c_str(), &v6->sin6_addr) == 1) {
      out.Length = sizeof(sockaddr_in6);
      out.IsIpv6 = true;
      return true;
    }
  } else {
    auto *v4 = reinterpret_cast<sockaddr_in *>(&out.Storage);
    v4->sin_family = AF_INET;
    v4->sin_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET, host.c_str(), &v4->sin_addr) == 1) {
      out.Length = sizeof(sockaddr_in);
      return true;
    }
  }
  error = "invalid address \"" + host + "\" (expected an IPv4 address, [IPv6] or localhost)";
  return false;
}

void SetPort(TListenAddress &address, uint16_t port) {
  if (address.IsIpv6)
    reinterpret_cast<sockaddr_in6 *>(&address.Storage)->sin6_port = htons(port);
  else
    reinterpret_cast<sockaddr_in *>(&address.Storage)->sin_port = htons(port);
}

// A family other than AF_INET6 is read as IPv4, so callers must pass one of these two. The text
// buffer has the IPv6 size, which also fits IPv4.
std::string FormatAddress(const sockaddr *address) {
  // Built by appending: GCC 12 at -O3 reports a false overlap (-Wrestrict)
  // for a literal prepended to a temporary string.
  char text[INET6_ADDRSTRLEN] = {};
  std::string out;
  uint16_t port = 0;
  if (address->sa_family == AF_INET6) {
    const auto *v6 = reinterpret_cast<const sockaddr_in6 *>(address);
    inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
    out.append("[").append(text).append("]");
    port = ntohs(v6->sin6_port);
  } else {
    const auto *v4 = reinterpret_cast<const sockaddr_in *>(address);
    inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
    out.append(text);
    port = ntohs(v4->sin_port);
  }
  out.append(":").append(std::to_string(port));
  return out;
}

} // namespace bridge::detail
