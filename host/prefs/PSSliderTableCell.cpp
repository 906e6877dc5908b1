/*
 * Ties a slider to a settings row in both directions: setValue moves the slider to the value the
 * page read, and a drag goes through reportUserChange to the row's page.
 */
#include "host/prefs/PSSliderTableCell.h"

#include "host/ui/TouchLog.h"

namespace vl {

PSSliderTableCell::PSSliderTableCell(int style, std::string reuseIdentifier, PSSpecifier* specifier)
    : PSTableCell(style, std::move(reuseIdentifier), specifier) {
  // 15 + 290 leaves a margin of 15 on each side of the 320 point wide cell; the flexible width
  // follows the content view from there.
  slider_ = contentView().addSubview(std::make_unique<Slider>(Rect(15, 0, 290, kRowHeight)));
  slider_->setAutoresizingMask(FlexibleWidth);
  if (specifier) {
    slider_->setMinimumValue(specifier->propertyForKey("min").floatValue());
    // Only a missing "max" becomes 1; a "max" of 0 is taken as given.
    slider_->setMaximumValue(specifier->propertyForKey("max").isNone()
                                 ? 1.0f
                                 : specifier->propertyForKey("max").floatValue());
  }
  slider_->addTarget(this,
                     [this](Control&) {
                       Value value(double{slider_->value()});
                       if (PSSpecifier* row = this->specifier())
                         TouchLog::shared().note("Slider " + row->identifier() + ": " + value.describe(),
                                                 "slider " + row->identifier());
                       reportUserChange(value);
                     },
                     ControlEventValueChanged);
}

// The handler captures this cell, and the slider lives in the content view until the base class is
// destroyed, so it is detached first.
PSSliderTableCell::~PSSliderTableCell() { slider_->removeTarget(this); }

void PSSliderTableCell::setValue(const Value& value) {
  PSTableCell::setValue(value);
  slider_->setValue(value.floatValue());
}

void PSSliderTableCell::layoutSubviews() {
  PSTableCell::layoutSubviews();
  // The base gives the title a frame at every pass, so it must be emptied again after each one to
  // leave the row to the slider.
  titleTextLabel().setFrame({});
}

}  // namespace vl
