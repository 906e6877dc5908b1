#pragma once
// Runs the host program as a user would, without a shell, and collects its
// output and exit status.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <string>
#include <vector>

namespace vl::test {

struct ProgramResult {
  int status = -1;
  std::string out, err;
  bool timedOut = false;  // killed at the deadline of finishWithin
  long peakResidentKiB = 0;  // the program's peak resident size
};

class Program {
 public:
  // Starts the program with `args`; `stdinText` is fed to its standard input,
  // `env` ("NAME=value") is added to its environment.
  explicit Program(std::vector<std::string> args, const std::string& stdinText = {},
                   std::vector<std::string> env = {}, std::string program = VL_APP_PATH) {
    int in[2], out[2], err[2];
    if (pipe(in) || pipe(out) || pipe(err)) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      dup2(err[1], 2);
      for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
      std::vector<char*> argv;
      argv.push_back(program.data());
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      for (auto& e : env) putenv(e.data());
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (!stdinText.empty() && write(in[1], stdinText.data(), stdinText.size()) < 0) {
    }
    close(in[1]);
    out_ = out[0];
    err_ = err[0];
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  ~Program() {
    if (pid_ > 0 && !done_) finish();
  }

  // Reads standard output until `text` appears (or the program ends).
  bool waitForOutput(const std::string& text) {
    char buf[4096];
    while (collected_.find(text) == std::string::npos) {
      ssize_t n = read(out_, buf, sizeof buf);
      if (n <= 0) return false;
      collected_.append(buf, static_cast<std::size_t>(n));
    }
    return true;
  }

  // What standard output has shown so far (as read by waitForOutput).
  const std::string& outputSoFar() const { return collected_; }

  void kill(int signal) {
    if (pid_ > 0 && !done_) ::kill(pid_, signal);
  }

  // As finish, but a program still running after `seconds` is killed: a
  // test that starts it is bounded even when the program hangs.
  ProgramResult finishWithin(double seconds) {
    ProgramResult r;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::string err;
    bool outOpen = true, errOpen = true;
    while (outOpen || errOpen) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        ::kill(pid_, SIGKILL);
        r.timedOut = true;
        break;
      }
      pollfd fds[2] = {{outOpen ? out_ : -1, POLLIN, 0}, {errOpen ? err_ : -1, POLLIN, 0}};
      if (::poll(fds, 2, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
      char buf[4096];
      for (int i = 0; i < 2; ++i) {
        if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        ssize_t n = read(fds[i].fd, buf, sizeof buf);
        if (n > 0) {
          (i == 0 ? collected_ : err).append(buf, static_cast<std::size_t>(n));
        } else {
          (i == 0 ? outOpen : errOpen) = false;
        }
      }
    }
    close(out_);
    close(err_);
    int status = 0;
    reap(status, r);
    r.out = collected_;
    r.err = err;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
  }

  ProgramResult finish() {
    ProgramResult r;
    r.out = collected_ + drain(out_);
    r.err = drain(err_);
    int status = 0;
    reap(status, r);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
  }

 private:
  void reap(int& status, ProgramResult& r) {
    struct rusage usage {};
    wait4(pid_, &status, 0, &usage);
    done_ = true;
    r.peakResidentKiB = usage.ru_maxrss;
  }
  static std::string drain(int fd) {
    std::string s;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<std::size_t>(n));
    close(fd);
    return s;
  }

  pid_t pid_ = -1;
  int out_ = -1, err_ = -1;
  bool done_ = false;
  std::string collected_;
};

inline ProgramResult runProgram(std::vector<std::string> args, const std::string& stdinText = {},
                                std::vector<std::string> env = {}, std::string program = VL_APP_PATH) {
  return Program(std::move(args), stdinText, std::move(env), std::move(program)).finish();
}

}  // namespace vl::test
