#pragma once
// Motion on screen, as values of the injected clock. A change the platform
// animates takes its end value in the model at once (touches, reports and
// settled pages see only that) and starts a Motion; whoever draws asks how far
// along it is now. A picture at a moment is so a function of the model and the
// clock alone, and moving the clock past a motion's end shows its end.

#include <cstdint>

namespace vl {

class Motion {
 public:
  // The platform's usual durations, in seconds.
  static constexpr double kSwitch = 0.2;
  static constexpr double kRows = 0.3;
  static constexpr double kPush = 0.35;
  static constexpr double kDialog = 0.25;

  // A motion already at its end.
  Motion() = default;
  // A motion from now, over `seconds`.
  static Motion begin(double seconds);

  // 0 at the start, 1 at the end and after, eased out: the first picture after
  // a touch has already moved, and the end comes gently.
  double progress() const;
  bool running() const;
  // Where a value going from `from` to `to` is shown now.
  double between(double from, double to) const { return from + (to - from) * progress(); }

  // The end of the latest motion begun: until then pictures change on their own.
  static std::int64_t busyUntil();
  static std::int64_t now();

 private:
  std::int64_t start_ = 0, end_ = 0;
};

}  // namespace vl
