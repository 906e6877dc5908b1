#pragma once
// A process-wide service that a test or a program may swap for one of its
// own (the clock, the file layer): the installed one when there is one, else
// a `Fallback` made on first use. Any thread may read it; installing is for
// when nothing else is using it.

#include <atomic>

namespace vl {

template <class T, class Fallback = T>
class Swappable {
 public:
  constexpr Swappable() = default;
  Swappable(const Swappable&) = delete;
  Swappable& operator=(const Swappable&) = delete;

  T& current() const {
    if (T* installed = installed_.load(std::memory_order_acquire)) return *installed;
    // Never destroyed: objects destroyed at exit (a listener closing its
    // folder) may still call on it.
    static Fallback* fallback = new Fallback;
    return *fallback;
  }
  // `service` is not owned and must outlive its use; nullptr puts the fallback back.
  void install(T* service) { installed_.store(service, std::memory_order_release); }

 private:
  std::atomic<T*> installed_{nullptr};
};

}  // namespace vl
