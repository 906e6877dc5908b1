#pragma once
// What was animated, and over how long. A property the pane animates takes
// its end value at once (as a model value does on the platform), and this log
// keeps what would have been animated (the host's own motion, a switch's knob,
// rows, pushes and dialogs, is drawn from `Motion`):
// - each View::animateWithDuration block, with the properties changed in it;
// - each implicit animation a standalone layer (one in a layer tree, not a
//   view's own) would run when a property changes outside a transaction that
//   disables actions.
// Tests and the host program read it; it keeps only the latest records.

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace vl {

struct AnimatedProperty {
  const void* object;  // the View or Layer that changed
  std::string property;
  bool operator==(const AnimatedProperty&) const = default;
};

struct AnimationRecord {
  double duration;
  bool implicit;
  std::vector<AnimatedProperty> properties;
};

class AnimationLog {
 public:
  static constexpr double kImplicitDuration = 0.25;
  static constexpr std::size_t kMaxRecords = 1024;

  static AnimationLog& shared();

  std::vector<AnimationRecord> records() const;
  void clear();
  // Every duration over which `object`'s `property` was animated, oldest first.
  std::vector<double> durations(const void* object, std::string_view property) const;

  // View::animateWithDuration brackets its block with these (same thread).
  void beginBlock(double duration);
  void endBlock();
  // Setters of animatable properties report here. Inside a block on this
  // thread the change joins the block; otherwise it is an implicit animation
  // when `implicitAllowed` and no open transaction disables actions.
  void noteChange(const void* object, std::string_view property, bool implicitAllowed);

 private:
  void append(AnimationRecord record);

  mutable std::mutex mutex_;
  std::vector<AnimationRecord> records_;
};

}  // namespace vl
