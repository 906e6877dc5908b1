#pragma once
// Text made of runs, each with its own font and colour.

#include <optional>
#include <string>
#include <vector>

#include "host/ui/Colour.h"
#include "host/ui/Font.h"

namespace vl {

struct TextRun {
  std::string text;
  Font font;
  std::optional<Colour> color;
  bool operator==(const TextRun&) const = default;
};

class AttributedString {
 public:
  AttributedString() = default;
  AttributedString& append(std::string text, Font font, std::optional<Colour> color) {
    runs_.push_back({std::move(text), std::move(font), color});
    return *this;
  }
  const std::vector<TextRun>& runs() const { return runs_; }
  // The plain text of all runs.
  std::string string() const {
    std::string s;
    for (const TextRun& r : runs_) s += r.text;
    return s;
  }
  bool operator==(const AttributedString&) const = default;

 private:
  std::vector<TextRun> runs_;
};

}  // namespace vl
