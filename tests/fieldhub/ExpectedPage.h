// The page and the response fieldhub answers, written out once for every test
// that compares with them (the unit tests, the fuzz target, and the shell
// tests through tests/e2e/tools/ExpectedPage.cpp). Header only, with no
// dependency, so any test target can include it.
#pragma once

#include <string>
#include <string_view>

// The header block in front of every page: the content type and an empty line.
inline constexpr std::u16string_view kResponseHeader = u"Content-Type: text/html\r\n\r\n";
// The eight fixed lines, each with its CR LF.
inline constexpr std::u16string_view kPageHead = u"<HTML>\r\n<HEADER>\r\n"
                                                 u"<TITLE>Form Field Parser</TITLE>\r\n"
                                                 u"</HEADER>\r\n"
                                                 u"<BODY BACKGROUND=\"yellow5.gif\">\r\n"
                                                 u"<IMG SRC=\"/images/logo.jpg\">\r\n"
                                                 u"<H1>Processed By </H1>\r\n<P>\r\n";
// What ends each field line.
inline constexpr std::u16string_view kFieldLineEnd = u" < BR > \r\n";
// The last two lines; no line break after "</HTML>".
inline constexpr std::u16string_view kPageTail = u"</BODY>\r\n</HTML>";

// TEXT as the page shows a name or value: & < > " ' as entities, every other
// character as it is.
inline std::u16string EscapedText(std::u16string_view text) {
  std::u16string out;
  for (char16_t c : text) {
    switch (c) {
    case u'&':
      out += u"&amp;";
      break;
    case u'<':
      out += u"&lt;";
      break;
    case u'>':
      out += u"&gt;";
      break;
    case u'"':
      out += u"&quot;";
      break;
    case u'\'':
      out += u"&#39;";
      break;
    default:
      out += c;
    }
  }
  return out;
}

// The page whose field lines are FIELDLINES (each already ending in kFieldLineEnd).
inline std::u16string ExpectedPage(std::u16string_view fieldLines) {
  std::u16string page(kPageHead);
  page.append(fieldLines).append(kPageTail);
  return page;
}

// The whole response for FIELDLINES: the header block, then the page.
inline std::u16string ExpectedResponse(std::u16string_view fieldLines) {
  return std::u16string(kResponseHeader) + ExpectedPage(fieldLines);
}
