// The FastCGI front of the bridge, on libfcgi: a web server (nginx, Apache)
// forwards requests over a socket and the bridge answers them with the same
// TRequestHandler as the HTTP front. Running several bridge processes behind
// one web server is the way to scale past one process.
#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace bridge {

class TRequestHandler;

class TFastCgiFront {
public:
  // HANDLER must outlive the front.
  explicit TFastCgiFront(TRequestHandler &handler);
  // Stops serving (see Stop).
  ~TFastCgiFront();
  TFastCgiFront(const TFastCgiFront &) = delete;
  TFastCgiFront &operator=(const TFastCgiFront &) = delete;

  // Listens on BINDPATH, which is "ADDRESS:PORT", ":PORT" or the path of a
  // Unix socket (an existing file there is replaced), and starts THREADS
  // workers, each taking one request at a time. Returns false with ERROR set
  // when the socket cannot be opened; nothing runs then.
  bool Start(const std::string &bindPath, unsigned threads, std::string &error);

  // Stops accepting, lets requests in progress finish, joins the workers and
  // closes the socket (removing a Unix socket file). Safe to call twice.
  void Stop();

private:
  void Serve();

  TRequestHandler &FHandler;
  int FSocket = -1;
  std::string FSocketPath; // the Unix socket file to remove at Stop; empty for TCP
  std::atomic<bool> FStopping{false};
  std::vector<std::thread> FWorkers;
};

} // namespace bridge
