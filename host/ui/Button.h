#pragma once

#include <map>
#include <string>

#include "host/ui/Control.h"

namespace vl {

enum class ButtonType { Custom = 0, System = 1 };
enum ControlState : unsigned { ControlStateNormal = 0, ControlStateHighlighted = 1, ControlStateDisabled = 2 };

// A tappable control with a title per state. A finger tracks it as any
// control: touch-down when it lands, touch-up-inside on release inside.
class Button : public Control {
 public:
  explicit Button(ButtonType type = ButtonType::Custom, Rect frame = {}) : Control(frame), type_(type) {}
  std::string_view className() const override { return "Button"; }
  ButtonType buttonType() const { return type_; }
  void setTitle(std::string title, unsigned state = ControlStateNormal) { titles_[state] = std::move(title); }
  // The title for a state, else the normal title.
  std::string title(unsigned state = ControlStateNormal) const {
    auto it = titles_.find(state);
    if (it == titles_.end()) it = titles_.find(ControlStateNormal);
    return it == titles_.end() ? std::string() : it->second;
  }
  std::optional<Colour> titleColor() const { return titleColor_; }

 private:
  ButtonType type_;
  std::map<unsigned, std::string> titles_;
  std::optional<Colour> titleColor_;
};

}  // namespace vl
