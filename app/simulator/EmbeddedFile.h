#pragma once
// A file built into the program: its name (without its folder) and its bytes.

#include <string_view>

namespace vl::app {

struct EmbeddedFile {
  std::string_view name;
  std::string_view text;

  // What a browser is told it holds, by its name's ending.
  std::string_view contentType() const {
    if (name.ends_with(".js")) return "text/javascript; charset=utf-8";
    if (name.ends_with(".css")) return "text/css; charset=utf-8";
    return "application/octet-stream";
  }
};

}  // namespace vl::app
