#pragma once
// A slider row whose value can also be typed in exactly: an invisible button
// over the row's right end opens a dialog asking for a whole number between
// the row's "min" and "max".

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "host/foundation/RunLoop.h"
#include "host/prefs/PSSliderTableCell.h"
#include "host/ui/AlertView.h"
#include "host/ui/Button.h"

namespace vl {

class VLBetterSliderCell : public PSSliderTableCell, public AlertViewDelegate {
 public:
  static constexpr long kEntryAlertTag = 342879;
  static constexpr long kErrorAlertTag = 85230234;
  static constexpr double kEntryButtonWidth = 50;
  static constexpr std::int64_t kNotificationDelayMicros = 200'000;

  // The base is always made with the default style, whatever `style` says.
  VLBetterSliderCell(int style, std::string reuseIdentifier, PSSpecifier* specifier);
  ~VLBetterSliderCell() override;
  static std::unique_ptr<VLBetterSliderCell> make(int style, std::string reuseIdentifier, PSSpecifier* specifier);
  std::string_view className() const override { return "VLBetterSliderCell"; }

  // Shows a new, empty entry dialog.
  void presentPopup();
  // Toggles a leading "-" in the entry dialog's text.
  void typeMinus();
  void alertView(AlertView& alert, long clickedButtonAtIndex) override;

  // The entry dialog shown last; none before the first.
  AlertView* alert() const { return alert_.get(); }
  Button& entryButton() { return *entryButton_; }

  // Leading white space, an optional sign, then decimal digits up to the
  // first other character; 0 without digits. Runs of digits beyond the range
  // stop at its limits instead of wrapping.
  static std::int64_t integerValueOfText(std::string_view text);

 private:
  std::int64_t lowerBound() const;
  std::int64_t upperBound() const;
  void acceptValue(std::int64_t value);
  void showErrorAlert();

  std::shared_ptr<AlertView> alert_;
  Button* entryButton_;
  // Keyboard buttons may outlive the cell (a shown dialog is kept by the application).
  TaskScope lifetime_;
};

}  // namespace vl
