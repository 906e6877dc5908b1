#include "app/simulator/SimulatorServer.h"

#include <dlfcn.h>

namespace vl::app {

// Only `serve` needs the HTTP library, and the TLS and compression libraries
// it brings, whose loading costs every other command more than its own work:
// the server is a module loaded for `serve` alone, from beside the host library.
Status SimulatorServer::run(const Options& options, std::ostream& out) {
  void* module = dlopen(VL_SERVE_MODULE, RTLD_NOW | RTLD_LOCAL);
  if (!module) return Failure{std::string("cannot load the simulator's server: ") + dlerror()};
  using Entry = void (*)(const Options*, std::ostream*, Status*);
  auto entry = reinterpret_cast<Entry>(dlsym(module, "vl_serve"));
  if (!entry) return Failure{std::string("cannot load the simulator's server: ") + dlerror()};
  Status served;
  entry(&options, &out, &served);
  // Left loaded: threads the server started may still be finishing.
  return served;
}

}  // namespace vl::app
