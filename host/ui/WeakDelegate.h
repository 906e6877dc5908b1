#pragma once
// A non-owning pointer to a delegate that empties itself when the delegate
// goes, so a dialog, field or composer that outlives its delegate tells no
// one rather than a destroyed object. A delegate interface derives from
// `WeakDelegate<Interface>::Target`, which empties every link to it as it
// goes; a link that goes first leaves the target's list. Main thread only.

#include <vector>

namespace vl {

template <class T>
class WeakDelegate {
 public:
  class Target {
   public:
    Target() = default;
    // A copy is another delegate: no link names it yet.
    Target(const Target&) {}
    Target& operator=(const Target&) { return *this; }

   protected:
    ~Target() {
      for (WeakDelegate* link : links_) link->delegate_ = nullptr;
    }

   private:
    friend class WeakDelegate;
    std::vector<WeakDelegate*> links_;
  };

  explicit WeakDelegate(T* delegate = nullptr) { reset(delegate); }
  ~WeakDelegate() { reset(nullptr); }
  WeakDelegate(const WeakDelegate&) = delete;
  WeakDelegate& operator=(const WeakDelegate&) = delete;
  WeakDelegate& operator=(T* delegate) {
    reset(delegate);
    return *this;
  }

  T* get() const { return delegate_; }
  T* operator->() const { return delegate_; }
  explicit operator bool() const { return delegate_ != nullptr; }

 private:
  void reset(T* delegate) {
    if (delegate == delegate_) return;
    if (delegate_) std::erase(target(delegate_).links_, this);
    delegate_ = delegate;
    if (delegate_) target(delegate_).links_.push_back(this);
  }
  static Target& target(T* delegate) { return *delegate; }

  T* delegate_ = nullptr;
};

}  // namespace vl
