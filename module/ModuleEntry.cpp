// The module's load-time initialiser: runs once, when the host loads the
// bundle, before it creates any page.

#include "module/PaneClasses.h"

namespace {
[[gnu::constructor]] void paneModuleLoaded() { vl::loadPane(); }
}  // namespace
