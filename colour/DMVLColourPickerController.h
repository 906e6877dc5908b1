#pragma once
// The page that edits one stored colour: the row that opened it names the
// settings entry, its "default" and its notification. The page shows one
// empty group with a picker over it; every change the picker reports is
// stored at once as "#rrggbb", announced, and the opening page's row is told
// to show it. There is no save or cancel.

#include <cstdint>
#include <optional>

#include "base/DMVLPSListController.h"
#include "host/foundation/RunLoop.h"
#include "kit/PKColorPickerView.h"

namespace vl {

class DMVLColourPickerController : public DMVLPSListController {
 public:
  // The picker is made this long after the rows, once the table has its frame.
  static constexpr std::int64_t kPickerDelayMicros = 10'000;

  ~DMVLColourPickerController() override;
  // The picker's held-back colour is stored before the page leaves the screen.
  void viewWillDisappear(bool animated) override;
  // The picker takes the frame the turned page gives it, as when it was made.
  void rotateView(Rect frame) override;
  std::string_view className() const override { return "DMVLColourPickerController"; }

  SpecifierList& specifiers() override;
  // Makes the picker from the stored colour and lays it over the table.
  void createPickerView();
  // Stores the picker's colour and has the opening page show it.
  void action(PKColorPickerView& picker);

  // Shown over the table, which owns it; none until createPickerView has run.
  PKColorPickerView* colorPickerView() const { return colorPickerView_; }

 private:
  // Where the picker goes in the table as it is now.
  Rect pickerFrame();

  PKColorPickerView* colorPickerView_ = nullptr;
  std::optional<RunLoop::TaskId> pickerCreation_;
  TaskScope scope_;
};

}  // namespace vl
