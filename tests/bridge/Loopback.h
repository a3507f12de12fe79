// A TCP connection to a port on 127.0.0.1, for the tests that drive a front
// with raw bytes.
#pragma once

#include <arpa/inet.h>
#include <cstdint>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// A connected socket, or -1 when the connection was refused. The caller
// closes it. SOURCE, when given, is the local address to connect from: every
// address of 127.0.0.0/8 is the loopback, so 127.0.0.2 stands for a client
// on another machine.
inline int ConnectLoopback(uint16_t port, const char *source = nullptr) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd >= 0 && source) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, source, &local.sin_addr);
    if (bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0) {
      close(fd);
      return -1;
    }
  }
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(port);
  peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr *>(&peer), sizeof peer) == 0) return fd;
  if (fd >= 0) close(fd);
  return -1;
}
