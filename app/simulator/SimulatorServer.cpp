#include "app/simulator/SimulatorServer.h"

#include <dlfcn.h>

#include <filesystem>

#include "host/foundation/RunLoop.h"

namespace vl::app {

namespace {

// The server module's path: beside the host library, wherever that was
// loaded from (the build's lib/ or the installed private folder). Named in
// full, since a bare name is looked up along the caller's run path, and a
// sanitizer's runtime, calling for us, has none.
std::string serveModulePath() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<const void*>(&RunLoop::main), &info) == 0 || !info.dli_fname) return VL_SERVE_MODULE;
  return (std::filesystem::path(info.dli_fname).parent_path() / VL_SERVE_MODULE).string();
}

}  // namespace

// Only `serve` needs the HTTP library, and the TLS and compression libraries
// it brings, whose loading costs every other command more than its own work:
// the server is a module loaded for `serve` alone, from beside the host library.
Status SimulatorServer::run(const Options& options, std::ostream& out) {
  void* module = dlopen(serveModulePath().c_str(), RTLD_NOW | RTLD_LOCAL);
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
