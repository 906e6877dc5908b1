#pragma once
// The parts of the screen drawn without views, where the screen draws them:
// the frontmost dialog's buttons, its keyboard's keys and the bar above them,
// a presented composer's buttons, the navigation bar's back and right buttons.
// It is registered with the application as the library loads, so every finger
// (`EventGenerator`) finds them; their actions (a dialog's `clickButton`, a bar
// item's `tap`) are reached only from here. Each part's action is meant for a
// touch that ends now: the list is taken afresh for every touch, as the screen
// may have changed.

#include <vector>

#include "host/ui/ScreenParts.h"

namespace vl {

class AlertView;
class NavigationController;
class TextPainter;

class DrawnParts final : public ScreenParts {
 public:
  static const DrawnParts& shared();
  Cover cover() const override;
  std::vector<ScreenPart> drawn() const override;

 private:
  // One layer of the screen: what touches reach in it (`parts`), and, for
  // reports, what is drawn around them (`shown`, no actions).
  struct Layer {
    Cover cover;
    std::vector<ScreenPart> shown;
  };
  // Back to front: the bars, the frontmost presented screen, the frontmost
  // dialog; only the frontmost layer without `everything`, and no `shown`.
  static std::vector<Layer> layers(bool everything);
  // The parts whose actions are private to what draws them (a dialog's
  // `clickButton`, a bar item's `tap`): members here, as their friend.
  // `shown` (when given) takes what is drawn around them.
  static void dialogParts(AlertView& dialog, TextPainter& text, std::vector<ScreenPart>& parts,
                          std::vector<ScreenPart>* shown);
  static void navigationParts(NavigationController& navigation, TextPainter& text, double width,
                              std::vector<ScreenPart>& parts, std::vector<ScreenPart>* shown);
};

}  // namespace vl
