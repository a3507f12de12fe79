// Request heads and chunked bodies as a client sends them: heads that are
// taken and what is read from them; heads that are refused and with which
// status; chunked bodies that decode and those that do not.
#include "detail/HttpHead.h"

#include <gtest/gtest.h>

#include <span>
#include <string>

namespace bridge::detail {
namespace {

using namespace std::literals;

// Makes control bytes visible in failure messages. The digits after \x are decimal, so NUL shows
// as \x0 and DEL as \x127. Bytes from 0x80 up pass through unchanged. The casts to unsigned char
// matter: where char is signed, 0xC3 is negative and would count as below 0x20.
std::string Shown(std::string_view bytes) {
  std::string shown;
  for (char c : bytes) {
    // CR and LF are tested first because both are also below 0x20 and would otherwise be shown as
    // numbers.
    if (c == '\r')
      shown += "\\r";
    else if (c == '\n')
      shown += "\\n";
    else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
      shown += "\\x" + std::to_string(static_cast<unsigned char>(c));
    else
      shown += c;
  }
  return shown;
}

// One head that ParseRequestHead must take, with the values it must leave in THttpHead.
struct TGoodHead {
  const char *Note;
  std::string Head;
  std::string_view Path;
  std::string_view Query;
  TBodyKind Body;
  std::uint64_t Length;
  // Follows the version unless a Connection field says otherwise: HTTP/1.0 rows expect false
  // without keep-alive, and later versions expect true without close.
  bool KeepAlive;
  // True only where an HTTP/1.1 request asks for it; the HTTP/1.0 row that sends the same Expect
  // field wants false.
  bool Continue;
};

TEST(RequestHead, TakesWellFormedHeads) {
  // Most rows change one thing against a plain request, so a failing note points at one rule. The
  // huge length is above UINT64_MAX and must stop at that value: a wrapped number could look like
  // a small body and pass a size limit.
  const TGoodHead rows[] = {
      {"plain GET", "GET /a/b?x=1 HTTP/1.1\r\nHost: h\r\n\r\n", "/a/b", "x=1", TBodyKind::bkNone, 0,
       true, false},
      {"length body", "POST /p HTTP/1.1\r\nHost: h\r\nContent-Length: 12\r\n\r\n", "/p", "",
       TBodyKind::bkLength, 12, true, false},
      {"zero length is no body", "POST /p HTTP/1.1\r\nHost: h\r\nContent-Length: 0\r\n\r\n", "/p",
       "", TBodyKind::bkNone, 0, true, false},
      {"equal lengths in a list and twice",
       "POST /p HTTP/1.1\r\nHost: h\r\nContent-Length: 5, 5\r\nContent-Length: 5\r\n\r\n", "/p", "",
       TBodyKind::bkLength, 5, true, false},
      {"chunked, any case, empty list elements",
       "POST /p HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: , Chunked\r\n\r\n", "/p", "",
       TBodyKind::bkChunked, 0, true, false},
      {"connection close", "GET / HTTP/1.1\r\nHost: h\r\nConnection: TE, close\r\n\r\n", "/", "",
       TBodyKind::bkNone, 0, false, false},
      {"HTTP/1.0 closes by default", "GET / HTTP/1.0\r\n\r\n", "/", "", TBodyKind::bkNone, 0, false,
       false},
      {"HTTP/1.0 keep-alive", "GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", "/", "",
       TBodyKind::bkNone, 0, true, false},
      {"later 1.x minor", "GET / HTTP/1.7\r\nHost: h\r\n\r\n", "/", "", TBodyKind::bkNone, 0, true,
       false},
      {"expect continue", "POST /p HTTP/1.1\r\nHost: h\r\nExpect: 100-Continue\r\n\r\n", "/p", "",
       TBodyKind::bkNone, 0, true, true},
      {"absolute form", "GET http://h:80/x?q HTTP/1.1\r\nHost: h\r\n\r\n", "/x", "q",
       TBodyKind::bkNone, 0, true, false},
      {"empty lines first", "\r\n\r\nGET / HTTP/1.1\r\nHost: h\r\n\r\n", "/", "", TBodyKind::bkNone,
       0, true, false},
      {"blanks around a value, text from 0x80 up",
       "GET / HTTP/1.1\r\nHost:h\r\nX-A: \t caf\xC3\xA9 \t\r\n\r\n", "/", "", TBodyKind::bkNone, 0,
       true, false},
      {"huge length saturates",
       "POST /p HTTP/1.1\r\nHost: h\r\nContent-Length: 99999999999999999999999\r\n\r\n", "/p", "",
       TBodyKind::bkLength, UINT64_MAX, true, false},
  };
  // Faults once found here, each kept by its row.
  const TGoodHead fixed[] = {
      {"absolute form with an empty path means /", "GET http://h HTTP/1.1\r\nHost: h\r\n\r\n", "/",
       "", TBodyKind::bkNone, 0, true, false},
      {"absolute form with an empty path and a query",
       "GET HTTP://h:8080?a=1 HTTP/1.1\r\nHost: h\r\n\r\n", "/", "a=1", TBodyKind::bkNone, 0, true,
       false},
      {"no interim answer for HTTP/1.0",
       "POST /p HTTP/1.0\r\nExpect: 100-continue\r\nContent-Length: 1\r\n\r\n", "/p", "",
       TBodyKind::bkLength, 1, false, false},
  };
  // The two arrays differ in length and so in type; a span over each lets one loop check both
  // without copying rows.
  for (const std::span<const TGoodHead> table :
       {std::span<const TGoodHead>(rows), std::span<const TGoodHead>(fixed)}) {
    for (const TGoodHead &row : table) {
      // A new head for each row, so that no value left by the row before can satisfy a check.
      THttpHead head;
      // Zero means the head was taken; other results are the HTTP status to refuse it with. ASSERT
      // ends the test here, as the fields of a refused head are not worth comparing, so the rows
      // after a failure do not run.
      ASSERT_EQ(ParseRequestHead(row.Head, head), 0u) << row.Note << ": " << Shown(row.Head);
      EXPECT_EQ(head.Path, row.Path) << row.Note;
      EXPECT_EQ(head.Query, row.Query) << row.Note;
      EXPECT_EQ(head.Body, row.Body) << row.Note;
      // The number counts only where a length frames the body. "Content-Length: 0" expects bkNone,
      // so its row checks the kind alone, and the 0 in chunked rows is filler.
      if (row.Body == TBodyKind::bkLength) {
        EXPECT_EQ(head.ContentLength, row.Length) << row.Note;
      }
      EXPECT_EQ(head.KeepAlive, row.KeepAlive) << row.Note;
      EXPECT_EQ(head.ExpectContinue, row.Continue) << row.Note;
    }
  }
}

struct TBadHead {
  const char *Note;
  // A std::string rather than a const char pointer, because some heads contain NUL. Those rows
  // need the s suffix on the literal: without it the string would end at the NUL and the row would
  // test a shorter head.
  std::string Head;
  unsigned Status;
};

// Builds a valid head with COUNT fields, Host being the first, which is why the loop starts at 1:
// ManyFields(3) gives Host, X-1 and X-2. The names differ, so no row depends on how repeated
// fields are treated. A count below 1 still gives Host.
std::string ManyFields(int count) {
  std::string head = "GET / HTTP/1.1\r\nHost: h\r\n";
  for (int k = 1; k < count; ++k) head += "X-" + std::to_string(k) + ": v\r\n";
  return head + "\r\n";
}

TEST(RequestHead, RefusesWhatCouldBeReadTwoWays) {
  // The status tells the kinds of refusal apart: a transfer coding that is not known gives 501,
  // even before chunked, while known codings combined wrongly give 400. A change that merges these
  // cases fails here although the head is still refused.
  const TBadHead rows[] = {
      // Framing that a proxy in front could read differently.
      {"length and chunked",
       "POST /p HTTP/1.1\r\nHost: h\r\nContent-Length: 4\r\nTransfer-Encoding: chunked\r\n\r\n",
       400},
      {"two different lengths",
       "POST /p HTTP/1.1\r\nHost: h\r\nContent-Length: 3\r\nContent-Length: 5\r\n\r\n", 400},
      {"different lengths in a list", "POST /p HTTP/1.1\r\nHost: h\r\nContent-Length: 3, 5\r\n\r\n",
       400},
      {"signed length", "POST /p HTTP/1.1\r\nHost: h\r\nContent-Length: +3\r\n\r\n", 400},
      {"length with a blank inside", "POST /p HTTP/1.1\r\nHost: h\r\nContent-Length: 1 2\r\n\r\n",
       400},
      {"hex length", "POST /p HTTP/1.1\r\nHost: h\r\nContent-Length: 0x10\r\n\r\n", 400},
      {"empty length", "POST /p HTTP/1.1\r\nHost: h\r\nContent-Length: \r\n\r\n", 400},
      {"chunked twice",
       "POST /p HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked, chunked\r\n\r\n", 400},
      {"chunked in HTTP/1.0", "POST /p HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n", 400},
      {"unknown coding", "POST /p HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: gzip\r\n\r\n", 501},
      {"unknown coding before chunked",
       "POST /p HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: gzip, chunked\r\n\r\n", 501},
      {"chunked with a parameter",
       "POST /p HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked;q=1\r\n\r\n", 501},
      // Host.
      {"HTTP/1.1 without Host", "GET / HTTP/1.1\r\n\r\n", 400},
      {"two Hosts", "GET / HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n", 400},
      {"two Hosts in HTTP/1.0", "GET / HTTP/1.0\r\nHost: a\r\nHost: b\r\n\r\n", 400},
      // Field lines.
      {"space before the colon", "GET / HTTP/1.1\r\nHost: h\r\nX-A : b\r\n\r\n", 400},
      {"folded line", "GET / HTTP/1.1\r\nHost: h\r\nX-A: b\r\n c\r\n\r\n", 400},
      {"blank before the first field", "GET / HTTP/1.1\r\n Host: h\r\n\r\n", 400},
      {"no colon", "GET / HTTP/1.1\r\nHost: h\r\nX-A\r\n\r\n", 400},
      {"empty name", "GET / HTTP/1.1\r\nHost: h\r\n: b\r\n\r\n", 400},
      {"NUL in a value", "GET / HTTP/1.1\r\nHost: h\r\nX-A: a\0b\r\n\r\n"s, 400},
      {"bare CR in a value", "GET / HTTP/1.1\r\nHost: h\r\nX-A: a\rb\r\n\r\n", 400},
      {"bare LF ends a line", "GET / HTTP/1.1\r\nHost: h\nX-A: b\r\n\r\n", 400},
      {"DEL in a value", "GET / HTTP/1.1\r\nHost: h\r\nX-A: a\x7F\r\n\r\n", 400},
      // Request line and target.
      {"NUL in the target", "GET /a?x=1\0b=2 HTTP/1.1\r\nHost: h\r\n\r\n"s, 400},
      {"CR in the target", "GET /a?x=1\rb=2 HTTP/1.1\r\nHost: h\r\n\r\n", 400},
      {"LF in the target", "GET /a?x=1\nb=2 HTTP/1.1\r\nHost: h\r\n\r\n", 400},
      {"tab in the target", "GET /a\tb HTTP/1.1\r\nHost: h\r\n\r\n", 400},
      {"byte from 0x80 up in the target", "GET /caf\xC3\xA9 HTTP/1.1\r\nHost: h\r\n\r\n", 400},
      {"two spaces", "GET  / HTTP/1.1\r\nHost: h\r\n\r\n", 400},
      {"no version", "GET /\r\nHost: h\r\n\r\n", 400},
      {"lower-case version", "GET / http/1.1\r\nHost: h\r\n\r\n", 400},
      {"method not a token", "G(T / HTTP/1.1\r\nHost: h\r\n\r\n", 400},
      {"absolute form without a host", "GET http:///p HTTP/1.1\r\nHost: h\r\n\r\n", 400},
      {"HTTP/2", "GET / HTTP/2.0\r\nHost: h\r\n\r\n", 505},
      // Limits and expectations.
      {"one field too many", ManyFields(101), 431},
      {"other expectation", "POST /p HTTP/1.1\r\nHost: h\r\nExpect: 200-ok\r\n\r\n", 417},
  };
  // EXPECT lets the remaining rows run after a failure. Only the status is checked; nothing here
  // relies on what a refused head leaves in THttpHead.
  for (const TBadHead &row : rows) {
    THttpHead head;
    EXPECT_EQ(ParseRequestHead(row.Head, head), row.Status) << row.Note << ": " << Shown(row.Head);
  }
  // The other side of the limit: 100 fields including Host are taken, while the row with 101 gives
  // 431.
  THttpHead head;
  EXPECT_EQ(ParseRequestHead(ManyFields(100), head), 0u) << "as many fields as allowed";
}

struct THeadEndRow {
  const char *Note;
  std::string Bytes;
  std::size_t Length; // 0: not ended yet; kMalformedHead: can never end well
};

// The end of a head is found the same whether its bytes come at once or one
// by one; a bare CR or LF is seen as soon as it arrives, not after a timeout.
TEST(RequestHead, FindsTheEndOfAHeadHoweverItArrives) {
  // Passes the limit before its second line ends. Its row then adds a bare LF, which would give
  // kMalformedHead if it were looked at; the expected 0 proves that the search stopped at the
  // limit.
  const std::string big = "GET / HTTP/1.1\r\nX-A: " + std::string(kMaxHeadBytes, 'a');
  // Lengths include the empty line: 16 bytes of request line, 9 of Host and 2 for the last CR LF
  // make 27, and "GET /next" is left out. In the largest head, 16 + 5 for "X-A: " + 4 for the two
  // line ends are 25, so kMaxHeadBytes - 25 letters fill it exactly.
  const THeadEndRow rows[] = {
      {"a head and the next", "GET / HTTP/1.1\r\nHost: h\r\n\r\nGET /next", 27},
      {"not ended", "GET / HTTP/1.1\r\nHost: h\r\n\r", 0},
      {"ends in bare LFs", "GET / HTTP/1.1\nHost: h\n\n", kMalformedHead},
      {"bare LF after CR LF", "GET / HTTP/1.1\r\n\n", kMalformedHead},
      {"bare CR", "GET / HTTP/1.1\rHost: h\r\n\r\n", kMalformedHead},
      {"exactly the largest head",
       "GET / HTTP/1.1\r\nX-A: " + std::string(kMaxHeadBytes - 25, 'a') + "\r\n\r\n",
       kMaxHeadBytes},
      {"too large: what follows the limit is not looked at", big + "\n\r\n\r\n", 0},
  };
  for (const THeadEndRow &row : rows) {
    // FindHeadEnd keeps its progress here between calls on the same growing bytes. It must go back
    // to 0 before a new run, as is done again below, or the second run would begin with the
    // progress of the first.
    std::size_t scanned = 0;
    EXPECT_EQ(FindHeadEnd(row.Bytes, scanned), row.Length) << row.Note << " (whole)";
    std::size_t length = 0;
    scanned = 0;
    // Each call sees the same bytes plus one more. The loop ends at the first result other than 0,
    // be it a length or kMalformedHead; a row that expects 0 runs through all its bytes.
    for (std::size_t n = 1; n <= row.Bytes.size() && length == 0; ++n)
      length = FindHeadEnd(std::string_view(row.Bytes).substr(0, n), scanned);
    EXPECT_EQ(length, row.Length) << row.Note << " (byte by byte)";
  }
}

// A body that must decode, with the output and the unread input it must leave.
struct TChunkedRow {
  const char *Note;
  std::string Bytes;
  std::string Body; // the decoded body; for errors, unused
  std::string Rest; // what stays for the next request
};

// Every body is fed whole and then byte by byte: the decoder must not care
// how the bytes were cut.
TChunkedBody::TState FeedAll(const std::string &bytes, bool byteByByte, std::string &body,
                             std::string &rest, unsigned &status) {
  // One decoder serves the whole body, since its state must survive from one Feed to the next.
  TChunkedBody chunks;
  // Holds the input not yet used. Feed takes away what it has decoded, and new bytes are added
  // behind whatever it left.
  std::string in;
  TChunkedBody::TState state = TChunkedBody::csMore;
  // When fed whole, the step is the full size, so the loop runs once. Empty input would not run it
  // at all and would return csMore.
  for (std::size_t k = 0; k < bytes.size(); k += byteByByte ? 1 : bytes.size()) {
    in.append(bytes, k, byteByByte ? 1 : bytes.size());
    // The limit of 64 bytes is what the rows are built around: size 40 is hexadecimal for 64 and
    // passes, 41 is 65 and is refused.
    state = chunks.Feed(in, &body, 64);
    // Stops at the end or at an error, so no further bytes are added to the input after the
    // decoder has finished.
    if (state != TChunkedBody::csMore) break;
  }
  rest = in;
  status = chunks.Status();
  return state;
}

TEST(ChunkedBody, DecodesWellFormedBodies) {
  const TChunkedRow rows[] = {
      {"one chunk", "3\r\na=1\r\n0\r\n\r\n", "a=1", ""},
      {"several chunks, hex sizes", "2\r\na=\r\nA\r\n0123456789\r\n0\r\n\r\n", "a=0123456789", ""},
      {"extension and trailer dropped", "3;name=\"v\"\r\nabc\r\n0\r\nX-Sum: 1\r\n\r\n", "abc", ""},
      {"extensions: bare names, tokens, blanks around ; and =, escapes",
       "3 ; a ; b = c;d=\"x\\\"; y\"\r\nabc\r\n0;e\r\n\r\n", "abc", ""},
      {"leading zeros", "0003\r\nabc\r\n000\r\n\r\n", "abc", ""},
      {"next request stays", "1\r\nx\r\n0\r\n\r\nGET /", "x", "GET /"},
      {"exactly the limit", "40\r\n" + std::string(64, 'b') + "\r\n0\r\n\r\n", std::string(64, 'b'),
       ""},
  };
  for (const TChunkedRow &row : rows) {
    for (bool byteByByte : {false, true}) {
      // Fresh strings for both ways of feeding, so the second run cannot add to or profit from the
      // first.
      std::string body, rest;
      unsigned status = 0;
      EXPECT_EQ(FeedAll(row.Bytes, byteByByte, body, rest, status), TChunkedBody::csDone)
          << row.Note << (byteByByte ? " (byte by byte)" : "");
      EXPECT_EQ(body, row.Body) << row.Note;
      // Byte by byte, feeding stops with the byte that completes the body, so "GET /" never
      // reaches the input and the rest is empty. Only the whole feed can show that the next
      // request is kept.
      if (!byteByByte) {
        EXPECT_EQ(rest, row.Rest) << row.Note;
      }
    }
  }
}

struct TBadChunkedRow {
  const char *Note;
  std::string Bytes;
  // 400 for a body that is malformed, 413 for one that is well formed so far but too big.
  unsigned Status;
};

TEST(ChunkedBody, RefusesMalformedOrOversizedBodies) {
  // The two 413 rows end right after a size line: the refusal must come from the announced size,
  // before any of that data arrives. In the second, 64 bytes are already decoded and 1 more makes
  // 65. Seventeen digits are refused for their number, not their value, which is only 1; "0003" is
  // fine.
  const TBadChunkedRow rows[] = {
      {"no size", "\r\nabc\r\n0\r\n\r\n", 400},
      {"size not hex", "g\r\nabc\r\n0\r\n\r\n", 400},
      {"bare LF after the size", "3\nabc\r\n0\r\n\r\n", 400},
      {"data longer than its size", "2\r\nabc\r\n0\r\n\r\n", 400},
      {"no CR LF after the data", "3\r\nabc0\r\n\r\n", 400},
      {"seventeen size digits", "00000000000000001\r\na\r\n0\r\n\r\n", 400},
      {"control character in an extension", "3;a\x01\r\nabc\r\n0\r\n\r\n", 400},
      // Size lines a strict reader refuses, as a proxy in front may read them
      // another way.
      {"text after the size", "3 junk\r\nabc\r\n0\r\n\r\n", 400},
      {"an extension without a name", "3;\r\nabc\r\n0\r\n\r\n", 400},
      {"a blank before the line's end", "3 \r\nabc\r\n0\r\n\r\n", 400},
      {"an unbalanced quote", "3;a=\"b\r\nabc\r\n0\r\n\r\n", 400},
      {"an empty value", "3;a=\r\nabc\r\n0\r\n\r\n", 400},
      {"two names without ;", "3;a b\r\nabc\r\n0\r\n\r\n", 400},
      {"text after a quoted value", "3;a=\"b\"c\r\nabc\r\n0\r\n\r\n", 400},
      {"malformed trailer", "0\r\nX-A : b\r\n\r\n", 400},
      {"bare LF in the trailer", "0\r\nX-A: b\n\r\n", 400},
      {"chunk over the limit", "41\r\n", 413},
      {"chunks over the limit together", "40\r\n" + std::string(64, 'b') + "\r\n1\r\n", 413},
  };
  for (const TBadChunkedRow &row : rows) {
    for (bool byteByByte : {false, true}) {
      std::string body, rest;
      unsigned status = 0;
      EXPECT_EQ(FeedAll(row.Bytes, byteByByte, body, rest, status), TChunkedBody::csError)
          << row.Note << (byteByByte ? " (byte by byte)" : "");
      // Checked for both ways of feeding, so the same fault must give the same status however the
      // bytes were cut. Whatever was decoded before the error is not compared.
      EXPECT_EQ(status, row.Status) << row.Note;
    }
  }
}

} // namespace
} // namespace bridge::detail
