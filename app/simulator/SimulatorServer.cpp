#include "app/simulator/SimulatorServer.h"

#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <deque>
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
    // Told only once this thread is past every use of the queue.
    std::notify_all_at_thread_exit(ended_, std::move(lock));
  }

  const std::size_t limit_;
  std::mutex mutex_;
  std::condition_variable ready_, ended_;
  std::deque<std::function<void()>> waiting_;
  std::size_t live_ = 0, idle_ = 0;
  bool stopping_ = false;
};

}  // namespace

int SimulatorServer::run(const Options& options, std::ostream& out, std::ostream& err) {
  Simulator simulator(options.session, options.device);
  if (Status started = simulator.start(); !started.ok()) {
    err << "error: " << started.reason() << '\n';
    return kFailure;
  }

  httplib::Server server;
  socket_t listenSocket = INVALID_SOCKET;
  // Address reuse for quick restarts, but no port sharing: a taken port must fail.
  server.set_socket_options([&listenSocket](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    listenSocket = sock;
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
  int port = options.port;
  if (port == 0) {
    port = server.bind_to_any_port(options.bind);
    if (port <= 0) {
      err << "error: cannot listen on " << options.bind << ": no free port, or the address is not this machine's\n";
      return kFailure;
    }
  } else if (!server.bind_to_port(options.bind, port)) {
    err << "error: cannot listen on " << options.bind << " port " << port
        << ": the port is in use (choose another with --port) or the address is not this machine's\n";
    return kFailure;
  }

  // The library listens with a backlog of a few connections: a burst of them
  // (idle ones from anyone) would have the user's dropped and retried seconds later.
  if (listenSocket != INVALID_SOCKET) ::listen(listenSocket, kBacklog);

  SimulatorGate::Options gateOptions;
  gateOptions.bindAddress = options.bind;
  gateOptions.port = port;
  gateOptions.maxBody = kMaxBody;
  gateOptions.allowedHosts = options.allowedHosts;
  if (const char* inherited = std::getenv(kTokenVariable); inherited && *inherited) {
    gateOptions.token = inherited;
    unsetenv(kTokenVariable);
  }
  SimulatorGate gate(gateOptions, simulator, [](std::function<void()> task) { RunLoop::main().post(std::move(task)); });
  simulator.setPublisher([&gate](SimulatorPublication publication) { gate.publish(std::move(publication)); });
  simulator.publish();

  // Every method and path goes to the gate, which answers unknown ones itself.
  auto handler = [&gate](const httplib::Request& req, httplib::Response& res) {
    HttpRequest request{req.method, req.path, {}, req.body, req.remote_addr, req.get_param_value("token")};
    for (const auto& [name, value] : req.headers) request.headers[lower(name)] = value;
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

  std::atomic<bool> listening{true};
  std::thread worker([&] {
    server.listen_after_bind();
    listening = false;
  });

  stopRequested = false;
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  out << "Simulator of the " << options.device << " at " << gate.address(urlHost(options.bind))
      << " (open it in a browser; Ctrl-C stops)" << std::endl;

  RunLoop& loop = RunLoop::main();
  while (!stopRequested && !simulator.requestedDevice() && listening) {
    loop.runUntil([&] { return stopRequested.load() || simulator.requestedDevice().has_value(); }, 16'000);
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

  if (!simulator.requestedDevice()) {
    out << "Simulator stopped" << std::endl;
    return kOk;
  }
  const std::string device = *simulator.requestedDevice();
  out << "Restarting the simulator on the " << device << std::endl;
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
  setenv(kTokenVariable, gate.token().c_str(), 1);
  execv("/proc/self/exe", argv.data());
  err << "error: could not restart the simulator: " << std::strerror(errno) << '\n';
  return kFailure;
}

}  // namespace vl::app
