#pragma once
// Shared base of the pages whose rows follow two switches: colours taken
// from the artwork, and the artwork as background. Here both handlers do
// nothing at all (not even store); each concrete page replaces both.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "base/DMVLPSListController.h"
#include "host/foundation/RunLoop.h"

namespace vl {

class OtherSettingsController : public DMVLPSListController {
 public:
  // How long after a switch the page rebuilds from the stored values.
  static constexpr std::int64_t kReloadDelayMicros = 300'000;

  std::string_view className() const override { return "OtherSettingsController"; }
  static const Selectors& classSelectors();
  const Selectors& selectors() const override { return classSelectors(); }

  virtual void setUseArtworkColours(const Value& value, PSSpecifier& specifier);
  virtual void setArtworkAsWall(const Value& value, PSSpecifier& specifier);

 protected:
  // The row at `position` of a new load of the list; none past its end.
  std::unique_ptr<PSSpecifier> newCopyOfRow(std::string_view listName, std::size_t position);
  // The value of the row shown with this id, as a switch reads it; false when it is not shown.
  bool readSwitch(PSSpecifier* row);
  // Writes out the host's user defaults, then rebuilds the page from the
  // stored values after the delay. Each call schedules one more rebuild.
  void synchronizeAndScheduleReload();

 private:
  // A page gone before its rebuild falls due is not touched.
  TaskScope reloadScope_;
};

}  // namespace vl
