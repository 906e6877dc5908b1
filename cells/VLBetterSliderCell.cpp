#include "cells/VLBetterSliderCell.h"

#include <limits>

#include "base/DeviceEnvironment.h"
#include "host/foundation/NotifyCenter.h"
#include "host/foundation/UserDefaults.h"
#include "host/prefs/PSRootController.h"
#include "host/ui/Screen.h"
#include "host/ui/Toolbar.h"

namespace vl {

namespace {

constexpr double kToolbarHeight = 44;

std::string boundsMessage(std::int64_t min, std::int64_t max) {
  return "Please enter a value between " + std::to_string(min) + " and " + std::to_string(max) + ".";
}

// The length of the white space (any of Unicode's, new lines too) that
// starts `text` at `i`, in bytes of UTF-8; 0 when none does.
std::size_t spaceAt(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0u; };
  const unsigned b0 = byte(0);
  if (b0 == ' ' || (b0 >= '\t' && b0 <= '\r')) return 1;
  if (b0 == 0xC2 && (byte(1) == 0x85 || byte(1) == 0xA0)) return 2;  // next line, no-break space
  if (b0 == 0xE1 && byte(1) == 0x9A && byte(2) == 0x80) return 3;   // ogham space mark
  if (b0 == 0xE2 && byte(1) == 0x80) {
    const unsigned b2 = byte(2);
    // En quad to hair space, line and paragraph separators, narrow no-break space.
    if ((b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF) return 3;
  }
  if (b0 == 0xE2 && byte(1) == 0x81 && byte(2) == 0x9F) return 3;  // medium mathematical space
  if (b0 == 0xE3 && byte(1) == 0x80 && byte(2) == 0x80) return 3;  // ideographic space
  return 0;
}

}  // namespace

VLBetterSliderCell::VLBetterSliderCell(int, std::string reuseIdentifier, PSSpecifier* specifier)
    : PSSliderTableCell(kDefaultStyle, std::move(reuseIdentifier), specifier) {
  auto button = std::make_unique<Button>(ButtonType::System,
                                         Rect(frame().width() - kEntryButtonWidth, 0, kEntryButtonWidth,
                                              frame().height()));
  button->setAutoresizingMask(FlexibleLeftMargin);
  button->setTitle("", ControlStateNormal);
  button->addTarget(this, [this](Control&) { presentPopup(); }, ControlEventTouchUpInside);
  // On the cell itself, not its content view, so it lies over the slider's right end.
  entryButton_ = addSubview(std::move(button));
}

VLBetterSliderCell::~VLBetterSliderCell() { entryButton_->removeTarget(this); }

std::unique_ptr<VLBetterSliderCell> VLBetterSliderCell::make(int style, std::string reuseIdentifier,
                                                             PSSpecifier* specifier) {
  // The host's slider cell takes any row, so there is always a cell.
  return std::make_unique<VLBetterSliderCell>(style, std::move(reuseIdentifier), specifier);
}

std::int64_t VLBetterSliderCell::integerValueOfText(std::string_view text) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  std::size_t i = 0;
  while (std::size_t n = spaceAt(text, i)) i += n;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Accumulated on the sign's side of zero, so the most negative number is reachable.
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    int digit = text[i] - '0';
    if (negative)
      value = value < (kMin + digit) / 10 ? kMin : value * 10 - digit;
    else
      value = value > (kMax - digit) / 10 ? kMax : value * 10 + digit;
  }
  return value;
}

std::int64_t VLBetterSliderCell::lowerBound() const {
  // Read as a real number and truncated toward zero (saturating), as the check wants.
  return specifier() ? Value(specifier()->propertyForKey("min").doubleValue()).integerValue() : 0;
}

std::int64_t VLBetterSliderCell::upperBound() const {
  return specifier() ? Value(specifier()->propertyForKey("max").doubleValue()).integerValue() : 0;
}

void VLBetterSliderCell::presentPopup() {
  alert_ = std::make_shared<AlertView>(specifier() ? specifier()->name() : std::string(),
                                       boundsMessage(lowerBound(), upperBound()), this, "Cancel",
                                       std::vector<std::string>{"Enter"});
  alert_->setAlertViewStyle(AlertViewStyle::PlainTextInput);
  alert_->setTag(kEntryAlertTag);
  alert_->show();

  TextField& field = *alert_->textFieldAtIndex(0);
  // Resigned and taken back so the keyboard comes up with the new type and accessory.
  field.resignFirstResponder();
  field.setKeyboardType(KeyboardType::NumberPad);
  if (!isPad) {
    auto toolbar = std::make_unique<Toolbar>(Rect(0, 0, Screen::bounds().width(), kToolbarHeight));
    toolbar->setItems({BarButtonItem("Negate", BarButtonItemStyle::Plain,
                                     [this, alive = lifetime_.token()] {
                                       if (!alive.expired()) typeMinus();
                                     })},
                      false);
    field.setInputAccessoryView(std::move(toolbar));
  }
  field.becomeFirstResponder();
}

void VLBetterSliderCell::typeMinus() {
  if (!alert_) return;
  TextField* field = alert_->textFieldAtIndex(0);
  if (!field) return;
  const std::string& text = field->text();
  field->setText(text.starts_with('-') ? text.substr(1) : "-" + text);
}

void VLBetterSliderCell::alertView(AlertView& alert, long clickedButtonAtIndex) {
  if (alert.tag() == kEntryAlertTag) {
    TextField* field = alert.textFieldAtIndex(0);
    if (clickedButtonAtIndex == 1) {
      std::int64_t value = integerValueOfText(field ? field->text() : std::string());
      if (lowerBound() <= value && value <= upperBound())
        acceptValue(value);
      else
        showErrorAlert();
    }
    if (field) field->resignFirstResponder();
  } else if (alert.tag() == kErrorAlertTag) {
    presentPopup();
  }
}

void VLBetterSliderCell::acceptValue(std::int64_t value) {
  // Kept whole: a 32-bit number would wrap values that bounds beyond its range allow.
  Value number(value);
  setValue(number);
  if (!specifier()) return;
  PSRootController::setPreferenceValue(number, *specifier());
  UserDefaults::standard().synchronize();
  // The task takes the notification's name now, by value: the page may free
  // this cell and its row (a reload) before the task runs, and the stored
  // value must still be announced.
  const std::string* name = specifier()->propertyForKey("PostNotification").asString();
  if (!name) return;
  RunLoop::main().post([name = *name] { NotifyCenter::darwin().post(name); }, kNotificationDelayMicros);
}

void VLBetterSliderCell::showErrorAlert() {
  auto error = std::make_shared<AlertView>("Error", "Ensure you enter a valid value.", this, "OK",
                                           std::vector<std::string>{});
  error->setTag(kErrorAlertTag);
  error->show();
}

}  // namespace vl
