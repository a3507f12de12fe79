#include "HttpFront.h"

#include "RequestHandler.h"
#include "detail/Address.h"

#include <charconv>
#include <cstdint>
#include <ctime>
#include <microhttpd.h>
#include <optional>

namespace bridge {

namespace {

// Memory per connection for the request head, the body as it arrives and the
// response head. libmicrohttpd zeroes the whole of it before each request on
// a kept-alive connection, so the time that takes grows with this size; the
// 32 KiB default cost more than the call itself. 16 KiB still holds the
// request head of any browser.
constexpr std::size_t kConnectionMemory = 16 * 1024;

// How much of a body past the limit is read and dropped before the
// connection is closed without an answer.
constexpr std::uint64_t kMaxDiscard = 64u << 20;

// One request's state across the access handler's calls. Created by the URI
// callback (which is the only place libmicrohttpd shows the raw target with
// its query) and freed when the request completes.
struct TExchange {
  std::string Uri;
  std::optional<TRoute> Route;
  std::string Body;
  TReply Reply;
  std::uint64_t Received = 0; // body bytes so far, kept or not
  bool Started = false;
};

void *OnUri(void *, const char *uri, MHD_Connection *) {
  auto *exchange = new (std::nothrow) TExchange;
  if (exchange) exchange->Uri = uri;
  return exchange;
}

void OnCompleted(void *, MHD_Connection *, void **context, MHD_RequestTerminationCode) {
  delete static_cast<TExchange *>(*context);
  *context = nullptr;
}

// The Date header, formatted once a second per thread: libmicrohttpd's own
// formats it for every response through gmtime, which takes a process-wide
// lock that the pool threads then queue on.
const char *DateHeader() {
  thread_local std::time_t shown = -1;
  thread_local char text[64] = {};
  const std::time_t now = std::time(nullptr);
  if (now != shown) {
    std::tm parts{};
    gmtime_r(&now, &parts);
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &parts);
    shown = now;
  }
  return text;
}

void FreeBody(void *body) {
  delete static_cast<std::string *>(body);
}

MHD_Result Send(MHD_Connection *connection, TReply &reply) {
  auto *body = new std::string(std::move(reply.Body));
  MHD_Response *response = MHD_create_response_from_buffer_with_free_callback_cls(
      body->size(), body->data(), FreeBody, body);
  if (!response) {
    delete body;
    return MHD_NO;
  }
  MHD_add_response_header(response, MHD_HTTP_HEADER_DATE, DateHeader());
  MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, reply.ContentType.c_str());
  for (const THeaderField &field : reply.Headers)
    MHD_add_response_header(response, field.first.c_str(), field.second.c_str());
  const MHD_Result result = MHD_queue_response(connection, reply.Status, response);
  MHD_destroy_response(response);
  return result;
}

std::optional<std::uint64_t> ContentLength(MHD_Connection *connection) {
  const char *text =
      MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
  if (!text) return std::nullopt;
  std::uint64_t length = 0;
  const std::string_view view(text);
  const auto [end, ec] = std::from_chars(view.data(), view.data() + view.size(), length);
  // libmicrohttpd has already refused a malformed length; be safe anyway.
  if (ec != std::errc() || end != view.data() + view.size()) return UINT64_MAX;
  return length;
}

MHD_Result OnRequest(void *cls, MHD_Connection *connection, const char *, const char *method,
                     const char *, const char *uploadData, size_t *uploadSize, void **context) {
  auto &handler = *static_cast<TRequestHandler *>(cls);
  auto *exchange = static_cast<TExchange *>(*context);
  if (!exchange) return MHD_NO;
  const std::string_view uri = exchange->Uri;
  const std::size_t question = uri.find('?');

  if (!exchange->Started) {
    // First call: the head only. An answer queued now makes libmicrohttpd
    // drop the rest of the request and close the connection, which is right
    // for a refused body but would end keep-alive for everything else; so
    // only a refusal of a request that carries a body is sent at once.
    exchange->Started = true;
    THeadInfo head;
    head.Method = method;
    head.Path = uri.substr(0, question);
    const char *type =
        MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_TYPE);
    head.ContentType = type ? type : "";
    head.ContentLength = ContentLength(connection);
    exchange->Route = handler.Admit(head, exchange->Reply);
    const bool hasBody =
        head.ContentLength
            ? *head.ContentLength > 0
            : MHD_lookup_connection_value(connection, MHD_HEADER_KIND,
                                          MHD_HTTP_HEADER_TRANSFER_ENCODING) != nullptr;
    if (!exchange->Route && hasBody) return Send(connection, exchange->Reply);
    return MHD_YES;
  }

  if (*uploadSize != 0) {
    // libmicrohttpd cannot answer before the body has been read, so a body
    // without a declared length that grows past the limit is read on and
    // dropped, and answered 413 at its end; one that goes on far beyond
    // that gets the connection closed instead.
    exchange->Received += *uploadSize;
    if (exchange->Received <= handler.MaxBody())
      exchange->Body.append(uploadData, *uploadSize);
    else if (exchange->Received - handler.MaxBody() > kMaxDiscard)
      return MHD_NO;
    *uploadSize = 0;
    return MHD_YES;
  }
  if (exchange->Route && exchange->Received > handler.MaxBody()) {
    handler.BodyTooLarge(exchange->Reply);
  } else if (!exchange->Route) {
    // refused at the first look; the answer is waiting
  } else if (exchange->Route->Kind == TRouteKind::rkCallWithBody) {
    handler.Answer(*exchange->Route, exchange->Body, exchange->Reply);
  } else {
    const std::string_view query =
        question == std::string_view::npos ? std::string_view() : uri.substr(question + 1);
    handler.Answer(*exchange->Route, query, exchange->Reply);
  }
  return Send(connection, exchange->Reply);
}

} // namespace

THttpFront::THttpFront(TRequestHandler &handler) : FHandler(handler) {}

THttpFront::~THttpFront() {
  Stop();
}

bool THttpFront::Start(const TListenAddress &address, const THttpOptions &options,
                       std::string &error) {
  unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_USE_TURBO |
                   MHD_USE_SUPPRESS_DATE_NO_CLOCK; // Send adds the date itself
  if (address.IsIpv6) flags |= MHD_USE_IPv6;
  const unsigned threads = options.Threads ? options.Threads : 1;
  FDaemon = MHD_start_daemon(flags, 0, nullptr, nullptr, &OnRequest, &FHandler, //
                             MHD_OPTION_SOCK_ADDR,
                             reinterpret_cast<const sockaddr *>(&address.Storage),  //
                             MHD_OPTION_THREAD_POOL_SIZE, threads,                  //
                             MHD_OPTION_CONNECTION_TIMEOUT, options.TimeoutSeconds, //
                             MHD_OPTION_CONNECTION_LIMIT, options.ConnectionLimit,  //
                             MHD_OPTION_LISTEN_BACKLOG_SIZE, 1024u,                 //
                             MHD_OPTION_URI_LOG_CALLBACK, &OnUri, nullptr,          //
                             MHD_OPTION_NOTIFY_COMPLETED, &OnCompleted, nullptr,    //
                             MHD_OPTION_END);
  if (!FDaemon) {
    error = "cannot listen on " +
            FormatAddress(reinterpret_cast<const sockaddr *>(&address.Storage)) +
            " (address in use or not available)";
    return false;
  }
  return true;
}

uint16_t THttpFront::Port() const {
  if (!FDaemon) return 0;
  const MHD_DaemonInfo *info = MHD_get_daemon_info(FDaemon, MHD_DAEMON_INFO_BIND_PORT);
  return info ? info->port : 0;
}

void THttpFront::Stop() {
  if (FDaemon) MHD_stop_daemon(FDaemon);
  FDaemon = nullptr;
}

} // namespace bridge
