#pragma once
// The whole colour picker: the hue and saturation map, the brightness
// slider, the alpha slider (only when alpha is wanted) and the information
// view with its hex entry. It keeps the picked colour as an HSV record and a
// separate opacity, keeps the parts in step when one of them changes, lays
// them out in code, and tells its own targets with a value change, at most
// once per 66,666 microseconds.
//
// The parts are made on first use, in their getters, and become subviews.
// A part handed in through a setter is owned by the picker but is not added
// as a subview: whoever hands it in decides where it is shown.
//
// Reporting: a change inside the gap after the last report (or after
// creation) is held back and reported once the gap has passed, unless a
// later report carried it first; it is reported at once when a drag on a
// part ends and when the owner says it is leaving (reportHeldBackChange), so
// the last report always carries the final colour. The held-back report is
// run-loop work owned by the picker: one still waiting when the picker goes
// is dropped, since its targets may be going too.

#include <sys/time.h>

#include <cstdint>
#include <memory>
#include <optional>

#include "host/foundation/RunLoop.h"
#include "host/ui/Control.h"
#include "kit/PKAlphaSliderInterface.h"
#include "kit/PKBrightnessSliderInterface.h"
#include "kit/PKColorInfoViewInterface.h"
#include "kit/PKColorMapViewInterface.h"
#include "values/HSVColor.h"

namespace vl {

class Coder;

class PKColorPickerView : public Control {
 public:
  static constexpr std::int64_t kWaitTimeMicros = 66'666;
  static constexpr double kMapTop = 104;
  static constexpr double kTileSize = 16;

  PKColorPickerView();  // no frame
  explicit PKColorPickerView(Rect frame);
  // Keeps the archived background colour.
  explicit PKColorPickerView(const Coder& coder);
  ~PKColorPickerView() override;
  std::string_view className() const override { return "PKColorPickerView"; }

  // The HSV record at alpha 1.
  Colour color() const;
  // Takes hue, saturation and brightness; the alpha is dropped. Existing parts keep what they show.
  void setColor(const Colour& color);
  bool wantsAlpha() const { return _wantsAlpha; }
  void setWantsAlpha(bool wantsAlpha) { _wantsAlpha = wantsAlpha; }
  double alphaValue() const { return _alphaValue; }
  void setAlphaValue(double alphaValue) { _alphaValue = alphaValue; }
  const HSVColor& currentHsvColor() const { return _currentHsvColor; }

  // Made on first read.
  PKColorInfoViewInterface& colorInfoView();
  PKColorMapViewInterface& colorMapView();
  PKBrightnessSliderInterface& brightnessSlider();
  // None while alpha is not wanted and none was handed in; reading it then sets alphaValue to 1.
  PKAlphaSliderInterface* alphaSlider();

  // Adopt a part made elsewhere: bring it up to date and listen to it. The
  // part replaced stays wherever it is shown; one that was handed in goes.
  // No part (nullptr) lets the getter make a new one.
  void setColorInfoView(std::unique_ptr<PKColorInfoViewInterface> part);
  void setColorMapView(std::unique_ptr<PKColorMapViewInterface> part);
  void setBrightnessSlider(std::unique_ptr<PKBrightnessSliderInterface> part);
  void setAlphaSlider(std::unique_ptr<PKAlphaSliderInterface> part);

  // What each part's value change does: push to the other parts, then report.
  void colorMapColorChanged(PKColorMapViewInterface& sender);
  void brightnessChanged(PKBrightnessSliderInterface& sender);
  void alphaChanged(PKAlphaSliderInterface& sender);
  void colorChangedFromInfoView(PKColorInfoViewInterface& sender);
  // Reports a value change to the targets, throttled (see above).
  void sendActions();
  // Whether a held-back report waits for the gap to pass.
  bool hasPendingReport() const { return _pendingReport.has_value(); }
  // Reports a held-back change now, gap or not; nothing when none waits. An
  // owner calls it before the picker leaves the screen or its targets go.
  void reportHeldBackChange();

  // True when the picker has layout constraints: then layout sets no frame.
  bool usingAutoLayout() const;
  void layoutSubviews() override;

 private:
  void _init();
  Colour shownColor() const;
  void pushToAlphaSlider();
  void listenTo(PKColorInfoViewInterface& part);
  void listenTo(PKColorMapViewInterface& part);
  void listenTo(PKBrightnessSliderInterface& part);
  void listenTo(PKAlphaSliderInterface& part);
  void listenForDragEnd(Control& part);
  void report(const timeval& now);

  PKColorInfoViewInterface* _colorInfoView = nullptr;
  PKColorMapViewInterface* _colorMapView = nullptr;
  PKBrightnessSliderInterface* _brightnessSlider = nullptr;
  PKAlphaSliderInterface* _alphaSlider = nullptr;
  HSVColor _currentHsvColor;
  timeval _lastDrawTime{};
  timeval _waitTimeDuration{};
  bool _wantsAlpha = false;
  double _alphaValue = 0;

  // Parts handed in through the setters; those the getters make are subviews.
  std::unique_ptr<PKColorInfoViewInterface> _adoptedColorInfoView;
  std::unique_ptr<PKColorMapViewInterface> _adoptedColorMapView;
  std::unique_ptr<PKBrightnessSliderInterface> _adoptedBrightnessSlider;
  std::unique_ptr<PKAlphaSliderInterface> _adoptedAlphaSlider;
  std::optional<RunLoop::TaskId> _pendingReport;
  TaskScope _scope;
};

}  // namespace vl
