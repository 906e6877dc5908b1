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
  std::string path = {};  // the file it concerns, when there is one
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

// Passes a failure on to the caller, so a chain of steps reads as the steps:
//
//   VL_TRY(lock.take());                           // returns the failure, if any
//   VL_TRY_ASSIGN(auto bytes, readWhole(path));    // binds the value, else returns the failure
//
// The enclosing function returns a `Result` or `Status`.
#define VL_TRY(expr)                                               \
  do {                                                             \
    if (auto&& vl_try_result_ = (expr); !vl_try_result_.ok())      \
      return vl_try_result_.failure();                             \
  } while (0)

#define VL_TRY_CONCAT_INNER_(a, b) a##b
#define VL_TRY_CONCAT_(a, b) VL_TRY_CONCAT_INNER_(a, b)
#define VL_TRY_ASSIGN(declaration, expr) \
  VL_TRY_ASSIGN_IMPL_(VL_TRY_CONCAT_(vl_try_result_, __LINE__), declaration, expr)
#define VL_TRY_ASSIGN_IMPL_(tmp, declaration, expr) \
  auto tmp = (expr);                                \
  if (!tmp.ok()) return tmp.failure();              \
  declaration = std::move(tmp).value()

// For test failure messages (gtest finds it by argument lookup).
template <class T>
void PrintTo(const Result<T>& result, std::ostream* out) {
  if (result.ok())
    *out << "ok";
  else
    *out << "failure: " << result.reason();
}

}  // namespace vl
