#pragma once
// The one way a failure that can really happen is returned: a value, or the
// reason there is none. `Status` is the same for work that gives no value.
//
//   Result<Loaded> load(...);   return Failure{"cannot load " + path};
//   if (auto r = load(...); !r.ok()) err << r.reason();
//
// Asking a failure for its value, or a success for its reason, is a
// programmer error (asserted in debug builds).

#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <variant>

#include "host/foundation/Assert.h"

namespace vl {

// Whether the request itself could never have succeeded (an unknown name, a
// value out of range) or it was sound and the work failed (a save, a load).
// Callers that answer a person choose their words, or an exit status, by it.
enum class FailureKind { Failed, BadRequest };

struct Failure {
  std::string reason;
  FailureKind kind = FailureKind::Failed;
};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & {
    VL_ASSERT(ok(), "the value of a failed result");
    return std::get<0>(state_);
  }
  const T& value() const& {
    VL_ASSERT(ok(), "the value of a failed result");
    return std::get<0>(state_);
  }
  T&& value() && {
    VL_ASSERT(ok(), "the value of a failed result");
    return std::get<0>(std::move(state_));
  }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

  const std::string& reason() const {
    VL_ASSERT(!ok(), "the reason of a successful result");
    return std::get<1>(state_).reason;
  }
  FailureKind kind() const {
    VL_ASSERT(!ok(), "the kind of a successful result");
    return std::get<1>(state_).kind;
  }
  // The failure as it stands, to pass on through a result of another type.
  const Failure& failure() const {
    VL_ASSERT(!ok(), "the failure of a successful result");
    return std::get<1>(state_);
  }

 private:
  std::variant<T, Failure> state_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure failure) : failure_(std::move(failure)) {}

  bool ok() const { return !failure_; }
  explicit operator bool() const { return ok(); }

  const std::string& reason() const {
    VL_ASSERT(!ok(), "the reason of a successful result");
    return failure_->reason;
  }
  FailureKind kind() const {
    VL_ASSERT(!ok(), "the kind of a successful result");
    return failure_->kind;
  }
  const Failure& failure() const {
    VL_ASSERT(!ok(), "the failure of a successful result");
    return *failure_;
  }

 private:
  std::optional<Failure> failure_;
};

using Status = Result<void>;

// For test failure messages (gtest finds it by argument lookup).
template <class T>
void PrintTo(const Result<T>& result, std::ostream* out) {
  if (result.ok())
    *out << "ok";
  else
    *out << "failure: " << result.reason();
}

}  // namespace vl
