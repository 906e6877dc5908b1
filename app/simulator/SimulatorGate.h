#pragma once
// The simulator's front door: every HTTP request passes here on a server
// thread. It refuses what is too big, for another host, from another origin,
// without the session's token, too frequent from one client, and malformed
// events, before anything reaches the session; what passes is handed to the
// main thread and waited for.
//
// Sessions: the address the server prints carries the token (`/?token=`). A
// page opened with it gets the token in a cookie scoped to this port and in
// the page; without it, a short page that says to open the printed address,
// and nothing is claimed. Any number of tabs holding the token may watch; the
// newest page drives, and events from older ones are refused.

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
  std::string client;      // the peer's address, for its own rate limit
  std::string queryToken;  // the query's "token", if any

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
    std::string token;  // empty: a fresh random one
    // Host names besides the bound address (and, on a loopback or any-address
    // bind, the loopback names and address literals) that requests may name.
    std::vector<std::string> allowedHosts;
    std::size_t maxBody = 4096;
    // Per client, after the host and token checks.
    double requestsPerSecond = 150;
    double burst = 300;
  };
  // Runs a task on the main thread; returns once it has been handed over.
  using Post = std::function<void(std::function<void()>)>;

  SimulatorGate(Options options, SimulatorBackend& backend, Post post);

  HttpResponse handle(const HttpRequest& request);

  const std::string& token() const { return options_.token; }
  // "vl_session_<port>": browsers share cookies across ports, so the name carries it.
  std::string cookieName() const;
  // The page's address with the token, as the server prints it.
  std::string address(const std::string& host) const;
  // Checks an event body's shape; a failure says what is wrong.
  static Result<SimulatorEvent> parseEvent(const std::string& body);
  static std::string randomToken();

 private:
  HttpResponse page(const HttpRequest& request);
  HttpResponse event(const HttpRequest& request);
  HttpResponse screen();
  HttpResponse openThePrintedAddress() const;
  bool takeRequest(const std::string& client);
  bool hostAllowed(const std::string& host) const;
  // Runs `f` on the main thread and waits; none when the main thread is gone.
  template <class F>
  auto onMain(F f) -> std::optional<decltype(f())>;

  Options options_;
  SimulatorBackend& backend_;
  Post post_;
  std::mutex mutex_;
  struct Allowance {
    double left;
    std::chrono::steady_clock::time_point last;
  };
  std::map<std::string, Allowance> allowances_;  // by client, bounded
  std::uint64_t newestTab_ = 0;
  std::uint64_t cachedVersion_ = 0;
  std::string cachedPng_;
};

}  // namespace vl::app
