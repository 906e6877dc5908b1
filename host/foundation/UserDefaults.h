#pragma once
// The host application's standard user defaults. Pages ask for them to be
// written out (synchronize) after a change; the host keeps no defaults of its
// own, so nothing is written: the calls are counted, which tests check.

namespace vl {

class UserDefaults {
 public:
  static UserDefaults& standard();

  void synchronize() { ++synchronizeCount_; }
  int synchronizeCount() const { return synchronizeCount_; }

 private:
  int synchronizeCount_ = 0;
};

}  // namespace vl
