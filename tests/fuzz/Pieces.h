// What the fuzz targets of the bridge's fronts share: an input's first byte
// says how to cut the rest into pieces, as a TCP stream may arrive, and a
// session is driven the way the connection engine drives it. A front must
// answer the same bytes the same way however they are cut.
#pragma once

#include "EchoInvoker.h"
#include "RequestHandler.h"
#include "detail/SocketServer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bridge::fuzz {

inline void Check(bool condition) {
  if (!condition) std::abort();
}

// BYTES cut into pieces: one byte each when SEED is 0, otherwise pieces of
// 1 to 8 x SEED bytes drawn from a generator that SEED starts.
inline std::vector<std::string_view> CutIntoPieces(std::uint8_t seed, std::string_view bytes) {
  std::vector<std::string_view> pieces;
  std::uint32_t state = seed * 2654435761u + 1;
  while (!bytes.empty()) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    const std::size_t length = seed == 0 ? 1 : 1 + state % (8u * seed);
    pieces.push_back(bytes.substr(0, length));
    bytes.remove_prefix(pieces.back().size());
  }
  return pieces;
}

// What SESSION sends for PIECES received one after another and then the end
// of the stream, as the connection engine feeds it: requests are fed again
// while complete ones wait, and nothing is read after a close. INTERIM, when
// given, is an interim answer left out: whether it is sent depends on how
// the bytes were cut (an HTTP 100 Continue is sent only when the body has
// not come with the head). Ends with "<close>" or "<end>".
inline std::string Drive(detail::TSession &session, const std::vector<std::string_view> &pieces,
                         std::string_view interim = {}) {
  using detail::TSession;
  std::string in, out, sent;
  auto take = [&] {
    if (interim.empty() || out != interim) sent += out;
    out.clear();
  };
  for (std::string_view piece : pieces) {
    in.append(piece);
    for (;;) {
      const TSession::TResult result = session.Feed(in, out);
      take();
      if (result == TSession::srClose) return sent + "<close>";
      if (result == TSession::srMore || in.empty()) break;
    }
  }
  if (session.FeedEnd(in, out) != TSession::srMore) take();
  return sent + "<end>";
}

// A request handler over a class that echoes its request, with a body limit
// of 4 KiB, for the whole run.
inline TRequestHandler &EchoHandler() {
  static TEchoInvoker invoker;
  static TRequestHandler handler(invoker, 4096, nullptr);
  return handler;
}

// What fresh sessions from NEWSESSION (a function of a TRequestHandler)
// send for BYTES whole and for BYTES cut as SEED says, over EchoHandler; see
// Drive for INTERIM.
template <typename TNewSession>
std::pair<std::string, std::string> DriveWholeAndCut(TNewSession newSession, std::uint8_t seed,
                                                     std::string_view bytes,
                                                     std::string_view interim = {}) {
  const std::unique_ptr<detail::TSession> whole = newSession(EchoHandler());
  const std::unique_ptr<detail::TSession> cut = newSession(EchoHandler());
  return {Drive(*whole, {bytes}, interim), Drive(*cut, CutIntoPieces(seed, bytes), interim)};
}

} // namespace bridge::fuzz
