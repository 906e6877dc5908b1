/*
 * Ties an on/off switch to a settings row in both directions: setValue sets the switch from the
 * value the page read, and a flip goes through reportUserChange to the row's page.
 */
#include "host/prefs/PSSwitchTableCell.h"

#include "host/ui/TouchLog.h"

namespace vl {

PSSwitchTableCell::PSSwitchTableCell(int style, std::string reuseIdentifier, PSSpecifier* specifier)
    : PSTableCell(style, std::move(reuseIdentifier), specifier) {
  switch_ = contentView().addSubview(std::make_unique<Switch>());
  switch_->addTarget(this,
                     [this](Control&) {
                       if (PSSpecifier* row = this->specifier())
                         TouchLog::shared().note("Switch " + row->identifier() + (switch_->isOn() ? ": on" : ": off"));
                       reportUserChange(Value(switch_->isOn()));
                     },
                     ControlEventValueChanged);
}

// The handler captures this cell, and the switch lives in the content view until the base class is
// destroyed, so it is detached first.
PSSwitchTableCell::~PSSwitchTableCell() { switch_->removeTarget(this); }

void PSSwitchTableCell::setValue(const Value& value) {
  PSTableCell::setValue(value);
  switch_->setOn(value.boolValue());
}

// The base runs first, as its title frame would reach under the switch. With a content width of
// 320 and a switch 51 wide, the switch starts at 320 - 51 - 15 = 254 and the title gets 254 - 8 -
// 15 = 231.
void PSSwitchTableCell::layoutSubviews() {
  PSTableCell::layoutSubviews();
  Rect b = contentView().bounds();
  Rect f = switch_->frame();
  switch_->setFrame({b.width() - f.width() - 15, (b.height() - f.height()) / 2, f.width(), f.height()});
  Rect title = titleTextLabel().frame();
  titleTextLabel().setFrame({title.x(), title.y(), switch_->frame().x() - 8 - title.x(), title.height()});
}

}  // namespace vl
