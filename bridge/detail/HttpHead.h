// Strict reading of HTTP/1.1 request heads and chunked bodies. A server on a
// network meets clients that try to make it and a proxy in front of it see
// different requests (request smuggling); so a request is taken only when its
// framing can mean one thing, and everything else is refused with the status
// that says why. Pure functions of the bytes: tested by tables, no sockets.
#pragma once

#ifndef LP_BUILDING_BRIDGE
#error "detail/ headers are internal to lp_bridge; use its public headers"
#endif

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace bridge::detail {

// The largest request head accepted (request line, header fields, the empty
// line), in bytes. A bigger head is answered 431.
inline constexpr std::size_t kMaxHeadBytes = 16 * 1024;
// The most header fields one head may carry; more are answered 431.
inline constexpr std::size_t kMaxHeaderFields = 100;

// What the framing of a request says about its body.
enum class TBodyKind {
  bkNone,    // no body (no Content-Length, or Content-Length: 0)
  bkLength,  // Content-Length bytes follow
  bkChunked, // Transfer-Encoding: chunked
};

// The parts of a head the bridge uses. The views point into the bytes given
// to ParseRequestHead and live only as long as they do.
struct THttpHead {
  std::string_view Method;
  // The path of the request target as sent, without a scheme, authority or
  // query (an absolute form "http://host/p?q" gives "/p"; one with an empty
  // path, "http://host?q", gives "/", which is what it means).
  std::string_view Path;
  // What follows the first "?" of the target; empty when there is none.
  std::string_view Query;
  unsigned Minor = 1;           // HTTP/1.<Minor>
  std::string_view ContentType; // the first Content-Type field; empty if none
  TBodyKind Body = TBodyKind::bkNone;
  std::uint64_t ContentLength = 0; // for bkLength; UINT64_MAX when too big to count
  bool KeepAlive = true;           // the connection may carry another request
  // "Expect: 100-continue" from an HTTP/1.1 client (an HTTP/1.0 client
  // cannot take an interim answer, so its expectation is ignored).
  bool ExpectContinue = false;
};

// What FindHeadEnd returns for a head that cannot be read: a line ends in a
// bare LF, or a CR is followed by something other than LF.
inline constexpr std::size_t kMalformedHead = static_cast<std::size_t>(-1);

// The length of the head at the start of BYTES, with its closing empty line
// (CR LF CR LF); 0 while it is incomplete; kMalformedHead as soon as a bare
// CR or LF shows that it can never end well, so the client gets its 400 at
// once rather than a silent close when its time is up. Only the first
// kMaxHeadBytes bytes are looked at: a head that has not ended by then is too
// large, whatever follows. SCANNED carries how far an earlier call got (start
// it at 0 for each head), so bytes that arrive one at a time are not searched
// again and again; the answer is the same however the bytes were cut.
std::size_t FindHeadEnd(std::string_view bytes, std::size_t &scanned);

// Parses HEAD (exactly one whole head, as FindHeadEnd measured it, possibly
// preceded by empty lines) into OUT. Returns 0 when the request is acceptable,
// otherwise the status to answer before closing the connection:
//   400  a malformed request line or field line (bare CR or LF, NUL or other
//        control characters, a space before a field's colon, a folded line),
//        an HTTP/1.1 request without Host or with two, Content-Length that is
//        not digits or differs between fields, Content-Length together with
//        Transfer-Encoding, chunked named twice, Transfer-Encoding in HTTP/1.0
//   417  an Expect other than 100-continue
//   431  more than kMaxHeaderFields fields
//   501  a transfer coding other than chunked
//   505  an HTTP major version other than 1
// Never throws.
unsigned ParseRequestHead(std::string_view head, THttpHead &out);

// Decodes a chunked body as its bytes arrive. Chunk extensions are checked
// against their grammar (`;name`, `;name=token` or `;name="quoted"`, blanks
// only around ";" and "=") and dropped; trailer fields are checked like
// header fields and dropped.
class TChunkedBody {
public:
  enum TState { csMore, csDone, csError };

  // Consumes bytes from the front of IN (erasing them) and appends the body's
  // data to BODY, or drops it when BODY is null (a body no one reads is never
  // held). Returns csMore while the body goes on, csDone when its last chunk
  // and trailer have been read (bytes of a next request stay in IN), csError
  // on malformed framing (Status() is then 400) or once the data passes
  // MAXBODY bytes in all (413). Call Reset before the next body.
  TState Feed(std::string &in, std::string *body, std::size_t maxBody);
  unsigned Status() const { return FStatus; }
  void Reset();

private:
  enum TStep {
    stSize,
    stExtGap,        // blanks after the size, a name or a value: ";" must follow
    stExtNameStart,  // after ";", before the name
    stExtName,       // in an extension's name
    stExtValueStart, // after "=", before the value
    stExtToken,      // in a token value
    stExtQuoted,     // in a quoted value
    stExtEscape,     // after a backslash in a quoted value
    stExtQuoteEnd,   // after the closing quote
    stSizeEnd,       // after the CR of the size line
    stData,
    stDataCr,
    stDataLf,
    stTrailer
  };
  TStep FStep = stSize;
  bool FGapAfterName = false;    // in stExtGap: "=" may still come
  std::uint64_t FLeft = 0;       // data bytes left in this chunk
  std::uint64_t FTotal = 0;      // data bytes of the whole body so far
  unsigned FDigits = 0;          // hex digits of the size line so far
  std::size_t FLineBytes = 0;    // bytes of the current extension or trailer line
  std::size_t FTrailerBytes = 0; // all trailer bytes so far
  std::string FLine;             // the trailer line being read
  unsigned FStatus = 0;
};

} // namespace bridge::detail
