/*
 * Reads one double and refuses it unless the stream then stands at its end: "1.5 " fails.
 */
#include "host/foundation/ParseNumber.h"

#include <cmath>
#include <locale>
#include <sstream>

namespace vl {

std::optional<double> parseNumber(const std::string& text) {
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  double d;
  if (!(in >> d) || !in.eof() || !std::isfinite(d)) return std::nullopt;
  return d;
}

}  // namespace vl
