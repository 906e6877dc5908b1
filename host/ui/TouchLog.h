#pragma once
// What touches did, in words ("Switch LSEnabled: on", "Pushed Text colour"),
// noted by the controls and pages that act on them, so the host can tell a
// user what a touch did, or that it did nothing.

#include <string>
#include <vector>

namespace vl {

class TouchLog {
 public:
  static TouchLog& shared();

  // A note with a `key` replaces the earlier note of that key (a slider that
  // moves many times in one drag reports where it ended).
  void note(std::string text, std::string key = {});
  // The notes since the last call, in order.
  std::vector<std::string> take();

 private:
  struct Note {
    std::string key, text;
  };
  std::vector<Note> notes_;
};

}  // namespace vl
