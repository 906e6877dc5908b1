#include "colour/DMVLColourPickerController.h"

#include "base/DeviceEnvironment.h"
#include "host/prefs/TableView.h"
#include "values/HexColour.h"

namespace vl {

namespace {

constexpr Size kPadPickerSize{400, 600};
constexpr double kPadPickerTop = 25;
// Room the phone picker leaves free at the bottom of the table.
constexpr double kPhoneBottomMargin = 66;

std::optional<std::string_view> hexOf(const Value& value) {
  if (const std::string* s = value.asString()) return *s;
  return std::nullopt;
}

}  // namespace

DMVLColourPickerController::~DMVLColourPickerController() {
  if (!colorPickerView_) return;
  // Still whole here: the colour under the finger is stored, then the picker
  // (which goes with the table, after this) may report to no one.
  colorPickerView_->reportHeldBackChange();
  colorPickerView_->removeTarget(this);
}

void DMVLColourPickerController::viewWillDisappear(bool animated) {
  DMVLPSListController::viewWillDisappear(animated);
  if (colorPickerView_) colorPickerView_->reportHeldBackChange();
}

SpecifierList& DMVLColourPickerController::specifiers() {
  if (_specifiers) return *_specifiers;
  // Also when a creation is already on its way: the host may ask again before it runs.
  if (!colorPickerView_ && !pickerCreation_) {
    pickerCreation_ = RunLoop::main().post(
        scope_,
        [this] {
          pickerCreation_.reset();
          createPickerView();
        },
        kPickerDelayMicros);
  }
  _specifiers.emplace();
  _specifiers->push_back(PSSpecifier::preferenceSpecifierNamed(" ", this, {}, {}, {}, PSCellType::Group));
  return *_specifiers;
}

void DMVLColourPickerController::rotateView(Rect frame) {
  DMVLPSListController::rotateView(frame);
  if (!colorPickerView_) return;
  // Its margins alone would keep the upright height below a sideways screen,
  // and a sideways width off the left of an upright one.
  colorPickerView_->setFrame(pickerFrame());
  colorPickerView_->layoutIfNeeded();
}

Rect DMVLColourPickerController::pickerFrame() {
  const Size tableSize = table().frame().size;
  return isPad ? Rect({tableSize.width / 2 - kPadPickerSize.width / 2, kPadPickerTop}, kPadPickerSize)
               : Rect(0, 0, tableSize.width, tableSize.height - kPhoneBottomMargin);
}

void DMVLColourPickerController::createPickerView() {
  auto picker = std::make_unique<PKColorPickerView>();
  picker->setAutoresizingMask(FlexibleLeftMargin | FlexibleRightMargin);
  picker->setFrame(pickerFrame());
  picker->setBackgroundColor(Colour::clear());

  Colour start = Colour::clear();
  if (PSSpecifier* row = specifier()) {
    start = colourFromHexString(hexOf(row->propertyForKey("default")));
    const Value stored = readPreferenceValue(*row);
    if (!stored.isNone()) start = colourFromHexString(hexOf(stored));
  }
  picker->setColor(start);
  picker->setAlphaValue(1.0);
  picker->setWantsAlpha(false);
  picker->addTarget(
      this, [this](Control& sender) { action(static_cast<PKColorPickerView&>(sender)); }, ControlEventValueChanged);
  colorPickerView_ = table().addSubview(std::move(picker));
}

void DMVLColourPickerController::action(PKColorPickerView& picker) {
  PSSpecifier* row = specifier();
  if (!row) return;
  setPreferenceValue(Value(hexStringFromColour(picker.color())), *row);
  if (PSListController* opener = parentController()) opener->reloadSpecifier(*row);
}

}  // namespace vl
