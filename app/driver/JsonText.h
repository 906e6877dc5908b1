#pragma once
// JSON as the program prints and serves it. Text read from files may hold any
// bytes (Latin-1, broken UTF-8); such bytes are written as U+FFFD rather than
// stopping the output, so every JSON reader takes what is printed.

#include <nlohmann/json.hpp>
#include <string>

namespace vl {

inline std::string jsonText(const nlohmann::json& j, int indent = -1) {
  return j.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace vl
