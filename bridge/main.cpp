// autobridge: the host a web server uses to call automation libraries. One
// command per job: register a library, show its version information, call
// one method from the shell, or serve methods over HTTP and FastCGI.
#include "AutomationInvoker.h"
#include "FastCgiFront.h"
#include "HttpFront.h"
#include "RequestHandler.h"
#include "detail/Address.h"

#include <BStr.h>
#include <Loader.h>
#include <Registry.h>
#include <VersionInfo.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <thread>

using namespace lp;

namespace {

using namespace bridge;
using namespace bridge::detail;

// Exit codes: 0 done, 1 the operation failed, 2 the command line or its
// input is wrong, 3 the server was stopped while calls were still running
// past the grace period (their clients lost their answers).
constexpr int kFailed = 1;
constexpr int kUsage = 2;
constexpr int kCallsCutOff = 3;

constexpr std::string_view kUsageText =
    "usage: autobridge register LIBRARY\n"
    "       autobridge unregister LIBRARY\n"
    "       autobridge info LIBRARY\n"
    "       autobridge call PROGID METHOD [--request TEXT | --request-file FILE] [--response "
    "TEXT]\n"
    "       autobridge serve [--listen ADDR:PORT] [--fastcgi ADDR:PORT|SOCKET|activated]\n"
    "                        [--threads N] [--max-body BYTES] [--timeout SECONDS]\n"
    "                        [--grace SECONDS] [--per-address N] [--expose PROGID]...\n"
    "       autobridge debug   (serve with the defaults; libraries see debug mode;\n"
    "                           AUTOBRIDGE_LISTEN=ADDR:PORT changes the address)\n";

int Usage(std::string_view problem) {
  std::cerr << "autobridge: " << problem << "\n" << kUsageText;
  return kUsage;
}

int Fail(std::string_view message) {
  std::cerr << "autobridge: " << message << "\n";
  return kFailed;
}

std::optional<unsigned long> ParseNumber(std::string_view text, unsigned long low,
                                         unsigned long high) {
  unsigned long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < low ||
      value > high)
    return std::nullopt;
  return value;
}

int Register(std::span<const std::string_view> args, bool unregister) {
  if (args.size() != 1) return Usage("expected one LIBRARY");
  std::string error;
  const HRESULT hr = CallRegistrationEntry(std::string(args[0]), unregister, &error);
  if (Failed(hr)) return Fail(error.empty() ? HResultText(hr) : error);
  return 0;
}

int Info(std::span<const std::string_view> args) {
  if (args.size() != 1) return Usage("expected one LIBRARY");
  TVersionInfo info;
  std::string error;
  if (!ReadVersionInfo(std::string(args[0]), &info, &error)) return Fail(error);
  std::cout << FormatVersionInfo(info) << std::flush;
  return std::cout ? 0 : kFailed;
}

bool ReadFile(const std::string &path, std::string &bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

int Call(std::span<const std::string_view> args) {
  if (args.size() < 2) return Usage("expected PROGID METHOD");
  const std::string_view progId = args[0], method = args[1];
  std::optional<std::string> requestBytes, responseBytes;
  bool fromFile = false;
  for (std::size_t i = 2; i < args.size(); i += 2) {
    if (i + 1 >= args.size()) return Usage("option " + std::string(args[i]) + " needs a value");
    const std::string_view option = args[i], value = args[i + 1];
    if (option == "--request" || option == "--request-file") {
      if (requestBytes) return Usage("give the request once: --request or --request-file");
      fromFile = option == "--request-file";
      requestBytes.emplace(value);
      if (fromFile && !ReadFile(std::string(value), *requestBytes)) {
        std::cerr << "autobridge: cannot read the request file " << value << "\n";
        return kUsage;
      }
    } else if (option == "--response") {
      if (responseBytes) return Usage("give --response once");
      responseBytes.emplace(value);
    } else {
      return Usage("unknown option " + std::string(option));
    }
  }
  std::u16string request, response;
  if (requestBytes && !Utf8ToUtf16(*requestBytes, &request)) {
    std::cerr << "autobridge: the request " << (fromFile ? "file" : "text")
              << " is not valid UTF-8\n";
    return kUsage;
  }
  if (responseBytes && !Utf8ToUtf16(*responseBytes, &response)) {
    std::cerr << "autobridge: the response text is not valid UTF-8\n";
    return kUsage;
  }
  TAutomationInvoker invoker;
  const TCallResult result = invoker.Call(progId, method, request, response);
  if (result.Status != TCallStatus::csOk) return Fail(result.Message);
  const std::string out = Utf16ToUtf8(response);
  if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0)
    return Fail("cannot write the response to standard output");
  return 0;
}

// Every connection holds a descriptor, and so does each worker (two) and a
// few files: raises the soft limit as far as that needs, which the hard limit
// allows without privileges (a common soft default, 1024, would otherwise cap
// the connections below their limit), and says so when even the hard limit
// falls short.
void FitDescriptorLimit(unsigned connections, unsigned threads) {
  const rlim_t needed = static_cast<rlim_t>(connections) + 2 * static_cast<rlim_t>(threads) + 32;
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= needed) return;
  limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? needed : std::min(needed, limit.rlim_max);
  if (setrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur < needed)
    std::cerr << "autobridge: only " << limit.rlim_cur << " file descriptors are allowed; "
              << connections << " connections need " << needed
              << " (raise LimitNOFILE or ulimit -n)" << std::endl;
}

int Serve(std::span<const std::string_view> args) {
  std::string listen = "127.0.0.1:8080", fastCgi, error;
  bool listenGiven = false;
  THttpOptions http;
  http.Threads = std::max(1u, std::thread::hardware_concurrency());
  std::size_t maxBody = 1 << 20;
  unsigned graceSeconds = 5;
  std::vector<std::string> exposed;
  for (std::size_t i = 0; i < args.size(); i += 2) {
    if (i + 1 >= args.size()) return Usage("option " + std::string(args[i]) + " needs a value");
    const std::string_view option = args[i], value = args[i + 1];
    if (option == "--listen") {
      listen = value;
      listenGiven = true;
    } else if (option == "--fastcgi") {
      fastCgi = value;
    } else if (option == "--threads") {
      const auto n = ParseNumber(value, 1, 1024);
      if (!n) return Usage("--threads takes a number from 1 to 1024");
      http.Threads = static_cast<unsigned>(*n);
    } else if (option == "--max-body") {
      const auto n = ParseNumber(value, 0, 1ul << 30);
      if (!n) return Usage("--max-body takes a number of bytes from 0 to 1073741824");
      maxBody = *n;
    } else if (option == "--per-address") {
      const auto n = ParseNumber(value, 0, 1024);
      if (!n) return Usage("--per-address takes a number of connections from 0 to 1024");
      http.PerAddressLimit = static_cast<unsigned>(*n);
    } else if (option == "--expose") {
      if (!IsValidProgId(value)) return Usage("--expose takes a programmatic identifier");
      exposed.emplace_back(value);
    } else if (option == "--timeout") {
      const auto n = ParseNumber(value, 1, 3600);
      if (!n) return Usage("--timeout takes a number of seconds from 1 to 3600");
      http.TimeoutSeconds = static_cast<unsigned>(*n);
    } else if (option == "--grace") {
      // At least a second: a worker that is running no call still needs a
      // moment to close its connections, and must not be counted as stuck.
      const auto n = ParseNumber(value, 1, 3600);
      if (!n) return Usage("--grace takes a number of seconds from 1 to 3600");
      graceSeconds = static_cast<unsigned>(*n);
    } else {
      return Usage("unknown option " + std::string(option));
    }
  }
  // HTTP is served unless only FastCGI was asked for.
  const bool serveHttp = listenGiven || fastCgi.empty();
  TListenAddress address;
  if (serveHttp && !ParseListenAddress(listen, address, error)) return Usage(error);

  FitDescriptorLimit(http.ConnectionLimit, http.Threads);

  // Signals are taken by sigwait below; the worker threads inherit the mask,
  // so a stop request never interrupts a call. A peer that goes away must not
  // kill the process through SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stopSignals, s);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  TAutomationInvoker invoker;
  TRequestHandler handler(invoker, maxBody);
  handler.Expose(exposed);
  THttpFront httpFront(handler);
  TFastCgiFront fastCgiFront(handler);
  if (serveHttp) {
    if (!httpFront.Start(address, http, error)) return Fail(error);
    SetPort(address, httpFront.Port());
    std::cerr << "autobridge: serving http://"
              << FormatAddress(reinterpret_cast<const sockaddr *>(&address.Storage)) << "/"
              << std::endl;
  }
  if (!fastCgi.empty()) {
    TSocketServerOptions options;
    options.Threads = http.Threads;
    options.TimeoutSeconds = http.TimeoutSeconds;
    options.ConnectionLimit = http.ConnectionLimit;
    if (!fastCgiFront.Start(fastCgi, options, error)) return Fail(error);
    std::cerr << "autobridge: serving FastCGI on "
              << (fastCgi == kActivatedSocket ? "the socket the service manager passed" : fastCgi)
              << std::endl;
  }
  int received = 0;
  sigwait(&stopSignals, &received);
  // New connections are refused from here on; calls in flight get the grace
  // period to finish and be answered.
  fastCgiFront.BeginStop();
  httpFront.BeginStop();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(graceSeconds);
  const unsigned running = fastCgiFront.WaitStopped(deadline) + httpFront.WaitStopped(deadline);
  if (running == 0) return 0;
  // A call that does not return (a library that blocks, a debug box nobody
  // closes) must not keep the process: it ends here, and the kernel closes
  // the stuck calls' connections. Exit handlers and static destructors are
  // skipped, since they would destroy what the running calls still use; the
  // fieldhub library ends its own busy GUI thread at exit the same way.
  std::cerr << "autobridge: stopping with " << running << (running == 1 ? " call" : " calls")
            << " still running" << std::endl;
  std::fflush(nullptr);
  std::_Exit(kCallsCutOff);
}

int Run(std::span<const std::string_view> args) {
  if (args.empty()) return Usage("expected a command");
  const std::string_view command = args[0];
  const auto rest = args.subspan(1);
  if (command == "register") return Register(rest, false);
  if (command == "unregister") return Register(rest, true);
  if (command == "info") return Info(rest);
  if (command == "call") return Call(rest);
  if (command == "serve") return Serve(rest);
  // Only the bare word: the libraries decide debug mode from the very same
  // whole argument text, so "debug x" must not serve as if it were debug.
  // The address therefore comes from the environment, when given.
  if (command == "debug") {
    if (!rest.empty()) return Usage("debug takes no arguments");
    const char *listen = std::getenv("AUTOBRIDGE_LISTEN");
    if (!listen || !*listen) return Serve({});
    const std::string_view options[] = {"--listen", listen};
    return Serve(options);
  }
  if (command == "--help" || command == "-h") {
    std::cout << "autobridge: hosts automation libraries for a web server.\n\n"
              << kUsageText
              << "\nOptions:\n  -h, --help     Show this help and exit.\n"
                 "  -v, --version  Show the version and exit.\n";
    return 0;
  }
  if (command == "--version" || command == "-v") {
    std::cout << "autobridge " LP_VERSION "\n";
    return 0;
  }
  return Usage("unknown command " + std::string(command));
}

} // namespace

int main(int argc, char **argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  return Run(args);
}
