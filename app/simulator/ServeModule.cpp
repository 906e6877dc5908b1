// The simulator's HTTP server, built as a module of its own (only `serve`
// loads it, with the HTTP library and what that brings): what it uses of the
// program, the program exports.

#include "app/simulator/SimulatorServer.h"

#include <httplib.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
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
#include "app/driver/JsonText.h"
#include "app/preview/Artwork.h"
#include "app/simulator/Simulator.h"
#include "host/ui/Device.h"
#include "app/simulator/SimulatorGate.h"
#include "host/foundation/RunLoop.h"

namespace vl::app {

namespace {

constexpr const char* kTokenVariable = "VL_SIMULATOR_TOKEN";
// Names the descriptor of what the session carries over to the program started on another device.
constexpr const char* kCarriedVariable = "VL_SIMULATOR_CARRIED";
constexpr std::size_t kMaxCarried = 256 * 1024 * 1024;
constexpr std::size_t kMaxBody = 4096;
// The library reads no body past this; the gate sets each address's own limit, most are `kMaxBody`.
constexpr std::size_t kMaxAnyBody = std::max(kMaxBody, Artwork::kMaxBytes);
// Connections served at once, each on a thread of its own: a few slow or idle
// clients hold a few threads, never the one a real request needs.
constexpr std::size_t kMaxConnections = 512;
constexpr int kBacklog = 1024;
// A client that sends nothing for this long loses its connection.
constexpr time_t kReadTimeoutSeconds = 2;
// Nor may a request take longer than this to arrive whole, however steadily
// its bytes trickle in: slow clients cannot hold every connection's thread.
constexpr std::chrono::seconds kRequestDeadline{5};
// Except a picture's upload, which the token allows: 32 MiB at 10 Mbit/s take about 30 s.
constexpr std::chrono::seconds kUploadDeadline{60};
// A request refused before its body was read: what the client still sends is
// read and dropped for up to this long, so the refusal is not lost in a reset.
constexpr std::chrono::seconds kDrainLimit{2};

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

// A connection's socket, read and written with the server's timeouts; every
// read of a request stops at the request's deadline.
class DeadlineStream final : public httplib::Stream {
 public:
  using Clock = std::chrono::steady_clock;
  DeadlineStream(socket_t sock, time_t readSeconds, time_t writeSeconds)
      : sock_(sock), readMillis_(static_cast<int>(readSeconds * 1000)), writeMillis_(static_cast<int>(writeSeconds * 1000)) {}

  void startRequest() { deadline_ = Clock::now() + kRequestDeadline; }
  // This request may take `d` from now (a body the gate let in).
  void allow(std::chrono::seconds d) { deadline_ = Clock::now() + d; }
  bool expired() const { return Clock::now() >= deadline_; }

  bool is_readable() const override { return wait(POLLIN, readWait()); }
  bool is_writable() const override { return wait(POLLOUT, writeMillis_); }
  ssize_t read(char* ptr, std::size_t size) override {
    if (expired() || !wait(POLLIN, readWait())) return -1;
    ssize_t n;
    while ((n = ::recv(sock_, ptr, size, 0)) < 0 && errno == EINTR) {
    }
    return n;
  }
  ssize_t write(const char* ptr, std::size_t size) override {
    if (!wait(POLLOUT, writeMillis_)) return -1;
    ssize_t n;
    while ((n = ::send(sock_, ptr, size, MSG_NOSIGNAL)) < 0 && errno == EINTR) {
    }
    return n;
  }
  void get_remote_ip_and_port(std::string& ip, int& port) const override { address(::getpeername, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { address(::getsockname, ip, port); }
  socket_t socket() const override { return sock_; }

 private:
  int readWait() const {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, readMillis_));
  }
  bool wait(short events, int millis) const {
    pollfd p{sock_, events, 0};
    int r;
    while ((r = ::poll(&p, 1, millis)) < 0 && errno == EINTR) {
    }
    return r > 0 && (p.revents & (events | POLLHUP | POLLERR));
  }
  void address(int (*get)(int, sockaddr*, socklen_t*), std::string& ip, int& port) const {
    sockaddr_storage a{};
    socklen_t length = sizeof a;
    char text[INET6_ADDRSTRLEN] = "";
    port = 0;
    if (get(sock_, reinterpret_cast<sockaddr*>(&a), &length) != 0) return;
    if (a.ss_family == AF_INET) {
      auto* in = reinterpret_cast<sockaddr_in*>(&a);
      inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
      port = ntohs(in->sin_port);
    } else if (a.ss_family == AF_INET6) {
      auto* in = reinterpret_cast<sockaddr_in6*>(&a);
      inet_ntop(AF_INET6, &in->sin6_addr, text, sizeof text);
      port = ntohs(in->sin6_port);
    }
    ip = text;
  }

  socket_t sock_;
  int readMillis_, writeMillis_;
  Clock::time_point deadline_ = Clock::now() + kRequestDeadline;
};

// What the routing of a request asks of the connection it came on, which is
// served on this thread (see GuardedServer).
struct ConnectionAsks {
  DeadlineStream* stream = nullptr;
  bool bodyUnread = false;  // refused before its body was read: the connection ends
};
thread_local ConnectionAsks connectionAsks;

// Reads and drops what a client still sends, until it stops or `kDrainLimit` has passed.
void drain(socket_t sock) {
  const auto until = std::chrono::steady_clock::now() + kDrainLimit;
  char buffer[65536];
  while (std::chrono::steady_clock::now() < until) {
    pollfd p{sock, POLLIN, 0};
    const int r = ::poll(&p, 1, 100);
    if (r < 0 && errno != EINTR) return;
    if (r <= 0) continue;
    const ssize_t n = ::recv(sock, buffer, sizeof buffer, 0);
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) return;
  }
}

// The library's server, each connection read through a DeadlineStream: its
// own reading of a request waits for every byte with the read timeout alone.
class GuardedServer final : public httplib::Server {
 private:
  bool process_and_close_socket(socket_t sock) override {
    DeadlineStream stream(sock, read_timeout_sec_, write_timeout_sec_);
    connectionAsks = {&stream, false};
    bool served = false;
    for (std::size_t left = keep_alive_max_count_; left > 0 && awaitRequest(sock); --left) {
      stream.startRequest();
      bool closed = false;
      served = process_request(stream, left == 1, closed, nullptr);
      // A request cut off at its deadline ends the connection: what follows is no request.
      if (!served || closed || stream.expired() || connectionAsks.bodyUnread) break;
    }
    if (connectionAsks.bodyUnread) {
      // The refusal is sent; the client, still sending the body, reads it once done.
      ::shutdown(sock, SHUT_WR);
      drain(sock);
    }
    connectionAsks = {};
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return served;
  }
  // The next request's first bytes, within the keep-alive time, while the server runs.
  bool awaitRequest(socket_t sock) const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(keep_alive_timeout_sec_);
    while (is_running() && std::chrono::steady_clock::now() < until) {
      pollfd p{sock, POLLIN, 0};
      int r = ::poll(&p, 1, 100);
      if (r > 0) return true;
      if (r < 0 && errno != EINTR) return false;
    }
    return false;
  }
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
  server.set_payload_max_length(kMaxAnyBody);
  server.set_keep_alive_max_count(100);
  server.set_keep_alive_timeout(kReadTimeoutSeconds);
  server.set_read_timeout(kReadTimeoutSeconds, 0);
  server.set_write_timeout(5, 0);
  // Events go out in small writes as they happen: none may wait for the previous one's acknowledgement.
  server.set_tcp_nodelay(true);
  // The library's own refusals (a malformed request, a body too large) say why too.
  server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (!res.body.empty()) return;
    const std::string why = res.status == 413   ? "request body over " + std::to_string(kMaxAnyBody) + " bytes"
                            : res.status == 400 ? "malformed request"
                                                : "request refused";
    res.set_content(jsonText(nlohmann::json{{"error", why}}) + "\n", "application/json");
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

// The library's request as the gate reads it.
HttpRequest requestOf(const httplib::Request& req) {
  HttpRequest request{req.method, req.path, {}, req.body, req.remote_addr, req.get_param_value("token"),
                      req.get_param_value("name")};
  for (const auto& [name, value] : req.headers) {
    auto [at, first] = request.headers.try_emplace(lower(name), value);
    if (first) continue;
    std::string& all = request.repeated[at->first];
    all = (all.empty() ? at->second : all) + ", " + value;
    at->second = value;
  }
  return request;
}

// Every method and path goes to the gate, which answers unknown ones itself.
void route(httplib::Server& server, SimulatorGate& gate) {
  // As the head arrives: a refusal the head settles is sent before any of the body is read.
  server.set_pre_routing_handler([&gate](const httplib::Request& req, httplib::Response& res) {
    std::optional<HttpResponse> refused = gate.refuseBeforeBody(requestOf(req));
    if (!refused) {
      if (req.path == "/api/artwork" && connectionAsks.stream) connectionAsks.stream->allow(kUploadDeadline);
      return httplib::Server::HandlerResponse::Unhandled;
    }
    res.status = refused->status;
    for (const auto& [name, value] : refused->headers) res.set_header(name, value);
    res.set_content(refused->body, refused->contentType);
    const std::string length = req.get_header_value("Content-Length");
    connectionAsks.bodyUnread = (!length.empty() && length != "0") || req.has_header("Transfer-Encoding");
    return httplib::Server::HandlerResponse::Handled;
  });
  auto handler = [&gate](const httplib::Request& req, httplib::Response& res) {
    HttpResponse response = gate.handle(requestOf(req));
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
    loop.runUntil(
        [&] { return stopRequested.load() || simulator.requestedDevice().has_value() || simulator.wantsTick(); },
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

// Hands `bytes` to the program about to start: in a file held in memory only,
// whose descriptor it inherits, since an environment variable holds little.
Status handOn(const std::string& bytes) {
  const int fd = memfd_create("velumine-simulator-carried", 0);
  if (fd < 0) return Failure{std::string("memfd_create: ") + std::strerror(errno)};
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int why = errno;
      ::close(fd);
      return Failure{std::string("write: ") + std::strerror(why)};
    }
    done += static_cast<std::size_t>(n);
  }
  ::lseek(fd, 0, SEEK_SET);
  setenv(kCarriedVariable, std::to_string(fd).c_str(), 1);
  return {};
}

// What the program before this one handed on, if it did.
Result<std::optional<std::string>> takeCarried() {
  const char* named = std::getenv(kCarriedVariable);
  if (!named) return std::optional<std::string>();
  const std::string text = named;
  unsetenv(kCarriedVariable);
  char* end = nullptr;
  const long fd = std::strtol(text.c_str(), &end, 10);
  struct stat st {};
  if (text.empty() || *end || fd < 3 || fd > 1'000'000 || ::fstat(static_cast<int>(fd), &st) != 0 || !S_ISREG(st.st_mode))
    return Failure{kCarriedVariable + std::string(" names no file this program was handed: ") + text};
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(static_cast<int>(fd), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0 || bytes.size() + static_cast<std::size_t>(n) > kMaxCarried) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(static_cast<int>(fd));
  return std::optional<std::string>(std::move(bytes));
}

// Starts this program again on `device`, on the same port and with the same
// token; returns only if that failed.
Status restart(const SimulatorServer::Options& options, int port, const std::string& device,
               const std::string& token, const std::string& carried, std::ostream& out) {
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
  if (Status handed = handOn(carried); !handed.ok())
    out << "The history, the marks of changed settings and the artwork start again: " << handed.reason() << std::endl;
  execv("/proc/self/exe", argv.data());
  return Failure{std::string("could not restart the simulator: ") + std::strerror(errno)};
}

Status serve(const SimulatorServer::Options& options, std::ostream& out) {
  Simulator simulator(options.session, options.device, options.artwork);
  VL_TRY(asFailure(simulator.start()));
  // A device switch started this program: the page's history goes on.
  Result<std::optional<std::string>> carried = takeCarried();
  Status carriedOn = carried.ok() ? (*carried ? simulator.carryOn(**carried) : Status()) : Status(carried.failure());
  if (!carriedOn.ok())
    out << "The history of the previous device is not shown: " << carriedOn.reason() << std::endl;
  GuardedServer server;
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
  return restart(options, port, device, gate.token(), simulator.carried(), out);
}

}  // namespace
}  // namespace vl::app

// The module's entry, found by name when `serve` loads the module (see SimulatorServer.cpp).
extern "C" void vl_serve(const vl::app::SimulatorServer::Options* options, std::ostream* out, vl::Status* result) {
  *result = vl::app::serve(*options, *out);
}
