#include "app/simulator/SimulatorServer.h"

#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "app/driver/ExitCodes.h"
#include "app/simulator/Simulator.h"
#include "host/ui/Device.h"
#include "app/simulator/SimulatorGate.h"
#include "host/foundation/RunLoop.h"

namespace vl::app {

namespace {

constexpr const char* kTokenVariable = "VL_SIMULATOR_TOKEN";
constexpr std::size_t kMaxBody = 4096;
// Connections served at once, each on a thread of its own: a few slow or idle
// clients hold a few threads, never the one a real request needs.
constexpr std::size_t kMaxConnections = 512;
constexpr int kBacklog = 1024;
// A client that sends nothing for this long loses its connection.
constexpr time_t kReadTimeoutSeconds = 2;

std::atomic<bool> stopRequested{false};

void onSignal(int) { stopRequested = true; }

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

std::string urlHost(const std::string& address) {
  std::string host = address == "0.0.0.0" ? "127.0.0.1" : address == "::" ? "::1" : address;
  return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

// One thread per connection up to a bound, then a queue. The library's own
// pool has a handful of threads, which a few idle connections fill. Threads
// left idle for a while end, so a burst leaves none behind.
class ConnectionThreads : public httplib::TaskQueue {
 public:
  explicit ConnectionThreads(std::size_t limit) : limit_(limit) {}
  ~ConnectionThreads() override { shutdown(); }

  void enqueue(std::function<void()> fn) override {
    std::lock_guard lock(mutex_);
    waiting_.push_back(std::move(fn));
    if (waiting_.size() > idle_ && live_ < limit_) {
      ++live_;
      std::thread([this] { work(); }).detach();
    } else {
      ready_.notify_one();
    }
  }

  void shutdown() override {
    std::unique_lock lock(mutex_);
    stopping_ = true;
    ready_.notify_all();
    ended_.wait(lock, [this] { return live_ == 0; });
  }

 private:
  static constexpr std::chrono::seconds kIdleEnd{10};

  void work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (waiting_.empty()) {
        ++idle_;
        const bool woken = ready_.wait_for(lock, kIdleEnd, [this] { return stopping_ || !waiting_.empty(); });
        --idle_;
        if (!woken || waiting_.empty()) break;
      }
      auto fn = std::move(waiting_.front());
      waiting_.pop_front();
      lock.unlock();
      fn();
      lock.lock();
    }
    --live_;
    // Told under the lock: `shutdown` sees the count only after this thread
    // releases it on return, and nothing of the queue is touched after that.
    // (Telling at thread exit notified after the unlock, so a waiter woken
    // early could destroy the condition while it was still being signalled.)
    ended_.notify_all();
  }

  const std::size_t limit_;
  std::mutex mutex_;
  std::condition_variable ready_, ended_;
  std::deque<std::function<void()>> waiting_;
  std::size_t live_ = 0, idle_ = 0;
  bool stopping_ = false;
};

// The server's settings: bounded bodies, connections and waits, and refusals that say why.
void configure(httplib::Server& server, const std::shared_ptr<socket_t>& listenSocket) {
  // Address reuse for quick restarts, but no port sharing: a taken port must fail.
  server.set_socket_options([listenSocket](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    *listenSocket = sock;
  });
  server.new_task_queue = [] { return new ConnectionThreads(kMaxConnections); };
  server.set_payload_max_length(kMaxBody);
  server.set_keep_alive_max_count(100);
  server.set_keep_alive_timeout(kReadTimeoutSeconds);
  server.set_read_timeout(kReadTimeoutSeconds, 0);
  server.set_write_timeout(5, 0);
  // Events go out in small writes as they happen: none may wait for the previous one's acknowledgement.
  server.set_tcp_nodelay(true);
  // The library's own refusals (a malformed request, a body too large) say why too.
  server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (!res.body.empty()) return;
    const std::string why = res.status == 413   ? "request body over " + std::to_string(kMaxBody) + " bytes"
                            : res.status == 400 ? "malformed request"
                                                : "request refused";
    res.set_content(nlohmann::json{{"error", why}}.dump() + "\n", "application/json");
  });
}

// Binds the address and port asked for (0: any free one); gives the port bound.
Result<int> bindPort(httplib::Server& server, const SimulatorServer::Options& options) {
  auto listenSocket = std::make_shared<socket_t>(INVALID_SOCKET);
  configure(server, listenSocket);
  int port = options.port;
  if (port == 0) {
    port = server.bind_to_any_port(options.bind);
    if (port <= 0)
      return Failure{"cannot listen on " + options.bind + ": no free port, or the address is not this machine's"};
  } else if (!server.bind_to_port(options.bind, port)) {
    return Failure{"cannot listen on " + options.bind + " port " + std::to_string(port) +
                   ": the port is in use (choose another with --port) or the address is not this machine's"};
  }
  // The library listens with a backlog of a few connections: a burst of them
  // (idle ones from anyone) would have the user's dropped and retried seconds later.
  if (*listenSocket != INVALID_SOCKET) ::listen(*listenSocket, kBacklog);
  return port;
}

SimulatorGate::Options gateOptions(const SimulatorServer::Options& options, int port) {
  SimulatorGate::Options gate;
  gate.bindAddress = options.bind;
  gate.port = port;
  gate.maxBody = kMaxBody;
  gate.allowedHosts = options.allowedHosts;
  // A restarted server keeps the session's token, so open pages go on driving.
  if (const char* inherited = std::getenv(kTokenVariable); inherited && *inherited) {
    gate.token = inherited;
    unsetenv(kTokenVariable);
  }
  return gate;
}

// Every method and path goes to the gate, which answers unknown ones itself.
void route(httplib::Server& server, SimulatorGate& gate) {
  auto handler = [&gate](const httplib::Request& req, httplib::Response& res) {
    HttpRequest request{req.method, req.path, {}, req.body, req.remote_addr, req.get_param_value("token")};
    for (const auto& [name, value] : req.headers) {
      auto [at, first] = request.headers.try_emplace(lower(name), value);
      if (first) continue;
      std::string& all = request.repeated[at->first];
      all = (all.empty() ? at->second : all) + ", " + value;
      at->second = value;
    }
    HttpResponse response = gate.handle(request);
    res.status = response.status;
    for (const auto& [name, value] : response.headers) res.set_header(name, value);
    if (response.stream) {
      // Kept open: each state the session publishes goes out as it comes.
      res.set_chunked_content_provider(response.contentType,
                                       [stream = response.stream](std::size_t, httplib::DataSink& sink) {
                                         std::string next;
                                         if (!stream->next(next)) {
                                           sink.done();
                                           return true;
                                         }
                                         return sink.write(next.data(), next.size());
                                       });
      return;
    }
    if (response.status < 400 && !response.body.empty()) {
      // Sent as it is: the library compresses text and JSON it is handed whole with brotli at its highest
      // quality, about 40 ms for a long session's state, which a loopback (or any network link of a few
      // megabits) never wins back. Content handed piecewise it leaves alone. Refusals stay whole, for the
      // error handler above; they are short.
      auto body = std::make_shared<const std::string>(std::move(response.body));
      res.set_content_provider(body->size(), response.contentType,
                               [body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                 return sink.write(body->data() + offset, length);
                               });
      return;
    }
    res.set_content(response.body, response.contentType);
  };
  const std::string anyPath = ".*";
  server.Get(anyPath, handler);
  server.Post(anyPath, handler);
  server.Put(anyPath, handler);
  server.Patch(anyPath, handler);
  server.Delete(anyPath, handler);
  server.Options(anyPath, handler);
}

// Serves on a worker thread while the main thread runs the session, until
// Ctrl-C, a device switch or the server's end; then winds the server down.
// `serving` is called once requests are served and Ctrl-C stops it cleanly.
void serveUntilStopped(httplib::Server& server, SimulatorGate& gate, Simulator& simulator,
                       const std::function<void()>& serving) {
  std::atomic<bool> listening{true};
  std::thread worker([&] {
    server.listen_after_bind();
    listening = false;
  });

  stopRequested = false;
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  serving();
  RunLoop& loop = RunLoop::main();
  while (!stopRequested && !simulator.requestedDevice() && listening) {
    loop.runUntil([&] { return stopRequested.load() || simulator.requestedDevice().has_value(); },
                  simulator.nextTickMicros());
    simulator.tick();
  }
  // Kept-open streams end first, so their threads are free for the server to join.
  gate.close();
  simulator.setPublisher(nullptr);
  // Requests in flight may wait for the main thread: keep serving them while the server winds down.
  std::thread stopper([&] { server.stop(); });
  while (listening) loop.runUntil([&] { return !listening.load(); }, 20'000);
  stopper.join();
  worker.join();
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
}

// Starts this program again on `device`, on the same port and with the same
// token; returns only if that failed.
Status restart(const SimulatorServer::Options& options, int port, const std::string& device,
               const std::string& token) {
  std::vector<std::string> args{"velumine-prefs"};
  args.insert(args.end(), options.relaunchArgs.begin(), options.relaunchArgs.end());
  // The device restarts held as the user last turned it.
  if (auto at = std::find(args.begin(), args.end(), "--orientation"); at != args.end() && at + 1 != args.end())
    at[1] = orientationName(Device::orientation());
  args.insert(args.end(), {"--device", device, "serve", "--port", std::to_string(port), "--bind", options.bind});
  for (const std::string& host : options.allowedHosts) args.insert(args.end(), {"--allow-host", host});
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  setenv(kTokenVariable, token.c_str(), 1);
  execv("/proc/self/exe", argv.data());
  return Failure{std::string("could not restart the simulator: ") + std::strerror(errno)};
}

}  // namespace

Status SimulatorServer::run(const Options& options, std::ostream& out) {
  Simulator simulator(options.session, options.device);
  VL_TRY(asFailure(simulator.start()));
  httplib::Server server;
  VL_TRY_ASSIGN(const int port, bindPort(server, options));
  SimulatorGate gate(gateOptions(options, port), simulator,
                     [](std::function<void()> task) { RunLoop::main().post(std::move(task)); });
  simulator.setPublisher([&gate](SimulatorPublication publication) { gate.publish(std::move(publication)); });
  simulator.publish();
  route(server, gate);
  serveUntilStopped(server, gate, simulator, [&] {
    out << "Simulator of the " << options.device << " at " << gate.address(urlHost(options.bind))
        << " (open it in a browser; Ctrl-C stops)" << std::endl;
  });
  if (!simulator.requestedDevice()) {
    out << "Simulator stopped" << std::endl;
    return {};
  }
  const std::string device = *simulator.requestedDevice();
  out << "Restarting the simulator on the " << device << std::endl;
  return restart(options, port, device, gate.token());
}

}  // namespace vl::app
