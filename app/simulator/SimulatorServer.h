#pragma once
// `velumine-prefs serve`: the simulator's HTTP server on a worker thread,
// while the main thread runs the session's run loop on the wall clock. A
// device switch restarts the program on the new profile, on the same port
// and with the same session token, since the pane reads its device once; the
// page's history goes with it.

#include <ostream>
#include <string>
#include <vector>

#include "app/driver/Session.h"
#include "app/preview/Artwork.h"

namespace vl::app {

class SimulatorServer {
 public:
  static constexpr int kDefaultPort = 8765;

  struct Options {
    std::string bind = "127.0.0.1";
    int port = kDefaultPort;
    // Host names requests may name besides the bound address.
    std::vector<std::string> allowedHosts;
    std::string device = "iphone";
    Session::Options session;
    // What the preview shows first.
    Artwork artwork;
    // The program's global options but the device, to start it again.
    std::vector<std::string> relaunchArgs;
  };

  // Serves until stopped (or restarts the program on another device); a failure says why it could not.
  static Status run(const Options& options, std::ostream& out);
};

}  // namespace vl::app
