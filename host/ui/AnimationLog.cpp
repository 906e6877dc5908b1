/*
 * Gathers reported property changes into records. Open blocks sit on a stack private to each
 * thread and take changes until they end; finished blocks and implicit animations then go through
 * append() into one list shared by the threads under mutex_.
 */
#include "host/ui/AnimationLog.h"

#include "host/ui/Transaction.h"

namespace vl {

namespace {
// Innermost block last. Being per thread, it needs no lock.
thread_local std::vector<AnimationRecord> openBlocks;
}

AnimationLog& AnimationLog::shared() {
  static AnimationLog log;
  return log;
}

std::vector<AnimationRecord> AnimationLog::records() const {
  std::lock_guard lock(mutex_);
  return records_;
}

void AnimationLog::clear() {
  std::lock_guard lock(mutex_);
  records_.clear();
}

std::vector<double> AnimationLog::durations(const void* object, std::string_view property) const {
  std::lock_guard lock(mutex_);
  std::vector<double> out;
  for (const AnimationRecord& r : records_)
    for (const AnimatedProperty& p : r.properties)
      if (p.object == object && p.property == property) out.push_back(r.duration);
  return out;
}

void AnimationLog::beginBlock(double duration) { openBlocks.push_back({duration, false, {}}); }

void AnimationLog::endBlock() {
  // An end without a matching begin is ignored.
  if (openBlocks.empty()) return;
  AnimationRecord done = std::move(openBlocks.back());
  openBlocks.pop_back();
  append(std::move(done));
}

void AnimationLog::noteChange(const void* object, std::string_view property, bool implicitAllowed) {
  if (!openBlocks.empty()) {
    // Only the innermost block gets the change. A nested block also ends first, so its record
    // comes before the outer one's.
    openBlocks.back().properties.push_back({object, std::string(property)});
    return;
  }
  if (implicitAllowed && !Transaction::actionsDisabled())
    append({kImplicitDuration, true, {{object, std::string(property)}}});
}

void AnimationLog::append(AnimationRecord record) {
  // Takes the lock itself, so callers must not already hold mutex_.
  std::lock_guard lock(mutex_);
  if (records_.size() >= kMaxRecords) records_.erase(records_.begin());
  records_.push_back(std::move(record));
}

}  // namespace vl
