/*
 * Holds the one process-wide instance, built on the first call.
 */
#include "host/foundation/UserDefaults.h"

namespace vl {

UserDefaults& UserDefaults::standard() {
  static UserDefaults defaults;
  return defaults;
}

}  // namespace vl
