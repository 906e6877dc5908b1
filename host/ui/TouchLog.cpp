/*
 * Notes pile up in one shared list until taken; a keyed note is overwritten in place.
 */
#include "host/ui/TouchLog.h"

#include <utility>

namespace vl {

TouchLog& TouchLog::shared() {
  static TouchLog log;
  return log;
}

void TouchLog::note(std::string text, std::string key) {
  // Notes without a key skip the search, or they would overwrite one another.
  if (!key.empty())
    for (Note& n : notes_)
      if (n.key == key) {
        n.text = std::move(text);
        return;
      }
  notes_.push_back({std::move(key), std::move(text)});
}

std::vector<std::string> TouchLog::take() {
  std::vector<std::string> out;
  for (Note& n : notes_) out.push_back(std::move(n.text));
  notes_.clear();
  return out;
}

}  // namespace vl
