// A throwaway PostgreSQL cluster for tests: made with initdb in a temporary
// directory, served on a Unix socket in that directory only (no TCP port, so
// parallel test runs never meet), and stopped when the object dies.
//
// The server refuses to run as root, so when the tests run as root the cluster
// belongs to the unprivileged user "nobody" and its programs run through
// setpriv; otherwise they run as the current user. The server programs are
// found in LP_PG_BINDIR (set by the build from the installed server package).
#pragma once

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#ifndef LP_PG_BINDIR
#error "LP_PG_BINDIR must name the directory of initdb and pg_ctl"
#endif

class TPgCluster {
public:
  // Makes and starts the cluster; throws std::runtime_error with the server's
  // log when it cannot.
  TPgCluster() {
    char pattern[] = "/tmp/lp-pg-XXXXXX";
    if (!::mkdtemp(pattern)) throw std::runtime_error("cannot make a temporary directory");
    FDir = pattern;
    if (::geteuid() == 0) {
      FAsUser = "setpriv --reuid=nobody --regid=nogroup --clear-groups -- ";
      Run("chown nobody:nogroup " + FDir, false);
    }
    Run(FAsUser + LP_PG_BINDIR "/initdb -D " + FDir +
        "/data -U postgres -A trust -E UTF8 --locale=C --no-sync >" + FDir + "/initdb.log 2>&1");
    Start();
  }
  ~TPgCluster() {
    Stop();
    Run("rm -rf " + FDir, false);
  }
  TPgCluster(const TPgCluster &) = delete;
  TPgCluster &operator=(const TPgCluster &) = delete;

  // A connection URI for `database` as `user` (the superuser "postgres" unless
  // told otherwise); extra is appended to the query ("&key=value...").
  std::string Uri(const std::string &database = "postgres", const std::string &user = "postgres",
                  const std::string &extra = "") const {
    return "postgresql://" + user + "@/" + database + "?host=" + FDir + extra;
  }

  // Runs SQL text with psql as the superuser on `database`; throws on failure.
  void Sql(const std::string &sql, const std::string &database = "postgres") const {
    std::ofstream(FDir + "/script.sql") << sql;
    Run("psql -X -q -v ON_ERROR_STOP=1 -h " + FDir + " -U postgres -d " + database + " -f " + FDir +
        "/script.sql >" + FDir + "/psql.log 2>&1");
  }

  void Start() {
    Run(FAsUser + LP_PG_BINDIR "/pg_ctl -D " + FDir + "/data -l " + FDir +
        "/server.log -w -t 60 -o \"-c listen_addresses='' -k " + FDir +
        " -c fsync=off -c max_connections=60\" start >/dev/null 2>&1");
  }

  // A clean stop (pending connections cut).
  void Stop() {
    Run(FAsUser + LP_PG_BINDIR "/pg_ctl -D " + FDir + "/data -m immediate -w stop >/dev/null 2>&1",
        false);
  }

  // The server killed as by a crash (SIGKILL to the postmaster and each of its
  // processes), then waited for: nothing of it runs afterwards.
  void Kill() {
    const pid_t postmaster = PostmasterPid();
    std::vector<pid_t> victims{postmaster};
    if (DIR *proc = ::opendir("/proc")) {
      while (dirent *entry = ::readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid > 0 && ParentOf(pid) == postmaster) victims.push_back(pid);
      }
      ::closedir(proc);
    }
    for (pid_t pid : victims) ::kill(pid, SIGKILL);
    for (int i = 0; i < 500 && ::kill(postmaster, 0) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    for (pid_t pid : victims)
      for (int i = 0; i < 500 && ::kill(pid, 0) == 0 && ParentOf(pid) != 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  const std::string &Dir() const { return FDir; }

private:
  void Run(const std::string &command, bool check = true) const {
    const int status = std::system(command.c_str());
    if (check && (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0))
      throw std::runtime_error("failed: " + command + "\n" + Log());
  }

  std::string Log() const {
    std::string log, line;
    for (const char *name : {"/initdb.log", "/server.log", "/psql.log"}) {
      std::ifstream in(FDir + name);
      while (std::getline(in, line)) log += line + "\n";
    }
    return log;
  }

  pid_t PostmasterPid() const {
    std::ifstream in(FDir + "/data/postmaster.pid");
    long pid = 0;
    in >> pid;
    return static_cast<pid_t>(pid);
  }

  static pid_t ParentOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(in, stat);
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    char state = 0;
    long parent = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %ld", &state, &parent) != 2) return 0;
    return state == 'Z' ? 1 : static_cast<pid_t>(parent);
  }

  std::string FDir;
  std::string FAsUser;
};

// The one server of a test executable that includes this header: started
// before its first test (starting a server takes a second) and stopped after
// its last.
inline TPgCluster *PgServer = nullptr;
class TPgServerEnvironment : public ::testing::Environment {
public:
  void SetUp() override { PgServer = new TPgCluster(); }
  void TearDown() override {
    delete PgServer;
    PgServer = nullptr;
  }
};
inline const auto *const PgServerEnvironment =
    ::testing::AddGlobalTestEnvironment(new TPgServerEnvironment);
