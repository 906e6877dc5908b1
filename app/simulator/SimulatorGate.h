#pragma once
// The simulator's front door: every HTTP request passes here on a server
// thread. It refuses what is too big, too frequent, from another origin or
// without the session's token, and malformed events, before anything reaches
// the session; what passes is handed to the main thread and waited for.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/simulator/SimulatorBackend.h"
#include "host/foundation/Result.h"

namespace vl::app {

struct HttpRequest {
  std::string method;
  std::string path;  // without the query
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;

  std::string header(const std::string& lowerName) const {
    auto it = headers.find(lowerName);
    return it == headers.end() ? std::string() : it->second;
  }
};

struct HttpResponse {
  int status = 200;
  std::string contentType = "application/json";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

class SimulatorGate {
 public:
  struct Options {
    std::string bindAddress = "127.0.0.1";
    int port = 0;
    std::string token;         // empty: a fresh random one
    bool claimed = false;      // the token was handed out before (a restart)
    std::size_t maxBody = 4096;
    double requestsPerSecond = 150;
    double burst = 300;
  };
  // Runs a task on the main thread; returns once it has been handed over.
  using Post = std::function<void(std::function<void()>)>;

  SimulatorGate(Options options, SimulatorBackend& backend, Post post);

  HttpResponse handle(const HttpRequest& request);

  const std::string& token() const { return options_.token; }
  // Checks an event body's shape; a failure says what is wrong.
  static Result<SimulatorEvent> parseEvent(const std::string& body);
  static std::string randomToken();

 private:
  HttpResponse page(const HttpRequest& request);
  HttpResponse event(const HttpRequest& request);
  HttpResponse screen();
  bool takeRequest();
  bool hostAllowed(const std::string& host) const;
  // Runs `f` on the main thread and waits; none when the main thread is gone.
  template <class F>
  auto onMain(F f) -> std::optional<decltype(f())>;

  Options options_;
  SimulatorBackend& backend_;
  Post post_;
  std::mutex mutex_;
  double allowance_;
  std::chrono::steady_clock::time_point lastRequest_;
  std::uint64_t cachedVersion_ = 0;
  std::string cachedPng_;
};

}  // namespace vl::app
