// Cold starts of real programs, timed from outside: from just before the
// fork to the moment the program's first paint of a named window has
// finished, as reported by the probe preloaded into it
// (FirstPaintProbe.cpp, built as liblp_first_paint_probe.so).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

// One program start: what to run and how.
struct TStart {
  std::string Program;                                  // path of the executable
  std::vector<std::string> Arguments;                   // after the program's name
  std::vector<std::pair<std::string, std::string>> Env; // set in the child only
  std::string Window;                                   // title (part) of the window to wait for
};

inline double MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Starts Start's program with Probe (the probe library's path) preloaded and
// returns the milliseconds from the fork to the end of its window's first
// paint, or -1 when the program ended without reporting one. The program
// ends itself once it reported.
inline double StartToFirstPaint(const TStart &Start, const std::string &Probe) {
  int report[2];
  if (pipe(report) != 0) return -1;
  const std::string fd = std::to_string(report[1]);
  std::vector<char *> argv;
  argv.push_back(const_cast<char *>(Start.Program.c_str()));
  for (const std::string &a : Start.Arguments) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  const double start = MonotonicMs();
  const pid_t child = fork();
  if (child < 0) {
    close(report[0]);
    close(report[1]);
    return -1;
  }
  if (child == 0) {
    close(report[0]);
    setenv("LD_PRELOAD", Probe.c_str(), 1);
    setenv("LP_PAINT_FD", fd.c_str(), 1);
    setenv("LP_PAINT_WINDOW", Start.Window.c_str(), 1);
    for (const auto &[name, value] : Start.Env) setenv(name.c_str(), value.c_str(), 1);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(report[1]);
  std::string text;
  char buffer[128];
  ssize_t n;
  while ((n = read(report[0], buffer, sizeof buffer)) > 0)
    text.append(buffer, static_cast<std::size_t>(n));
  close(report[0]);
  int status = 0;
  waitpid(child, &status, 0);
  long long painted = 0;
  if (std::sscanf(text.c_str(), "painted_ns=%lld", &painted) != 1) return -1;
  return static_cast<double>(painted) / 1e6 - start;
}
