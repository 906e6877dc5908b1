#include "app/simulator/SimulatorServer.h"

#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "app/driver/ExitCodes.h"
#include "app/simulator/Simulator.h"
#include "app/simulator/SimulatorGate.h"
#include "host/foundation/RunLoop.h"

namespace vl::app {

namespace {

constexpr const char* kTokenVariable = "VL_SIMULATOR_TOKEN";
constexpr std::size_t kMaxBody = 4096;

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

}  // namespace

int SimulatorServer::run(const Options& options, std::ostream& out, std::ostream& err) {
  Simulator simulator(options.session, options.device);
  if (Status started = simulator.start(); !started.ok()) {
    err << "error: " << started.reason() << '\n';
    return kFailure;
  }

  httplib::Server server;
  // Address reuse for quick restarts, but no port sharing: a taken port must fail.
  server.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  });
  server.set_payload_max_length(kMaxBody);
  server.set_keep_alive_max_count(20);
  server.set_keep_alive_timeout(1);
  server.set_read_timeout(5, 0);
  server.set_write_timeout(5, 0);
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

  SimulatorGate::Options gateOptions;
  gateOptions.bindAddress = options.bind;
  gateOptions.port = port;
  gateOptions.maxBody = kMaxBody;
  if (const char* inherited = std::getenv(kTokenVariable); inherited && *inherited) {
    gateOptions.token = inherited;
    gateOptions.claimed = true;
    unsetenv(kTokenVariable);
  }
  SimulatorGate gate(gateOptions, simulator, [](std::function<void()> task) { RunLoop::main().post(std::move(task)); });

  // Every method and path goes to the gate, which answers unknown ones itself.
  auto handler = [&gate](const httplib::Request& req, httplib::Response& res) {
    HttpRequest request{req.method, req.path, {}, req.body};
    for (const auto& [name, value] : req.headers) request.headers[lower(name)] = value;
    HttpResponse response = gate.handle(request);
    res.status = response.status;
    for (const auto& [name, value] : response.headers) res.set_header(name, value);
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
  out << "Simulator of the " << options.device << " at http://" << urlHost(options.bind) << ":" << port
      << "/ (open it in a browser; Ctrl-C stops)" << std::endl;

  RunLoop& loop = RunLoop::main();
  while (!stopRequested && !simulator.requestedDevice() && listening) {
    loop.runUntil([&] { return stopRequested.load() || simulator.requestedDevice().has_value(); }, 50'000);
    simulator.tick();
  }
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
  args.insert(args.end(), {"--device", device, "serve", "--port", std::to_string(port), "--bind", options.bind});
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  setenv(kTokenVariable, gate.token().c_str(), 1);
  execv("/proc/self/exe", argv.data());
  err << "error: could not restart the simulator: " << std::strerror(errno) << '\n';
  return kFailure;
}

}  // namespace vl::app
