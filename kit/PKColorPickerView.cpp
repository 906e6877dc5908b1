#include "kit/PKColorPickerView.h"

#include <algorithm>
#include <utility>

#include "host/foundation/Clock.h"
#include "kit/PKAlphaSlider.h"
#include "kit/PKBrightnessSlider.h"
#include "kit/PKColorInfoView.h"
#include "kit/PKColorMapView.h"

namespace vl {

namespace {

constexpr std::int64_t kMicrosPerSecond = 1'000'000;

// Placement, in points: the information view's size and inset, the gap
// between it and the sliders, the sliders' track height, and how far the
// alpha slider sits above the brightness slider.
constexpr double kInfoViewInset = 8;
constexpr double kInfoViewWidth = 66;
constexpr double kInfoViewHeight = 84;
constexpr double kSliderGap = 9;
constexpr double kTrackHeight = 11;
constexpr double kAlphaSliderRise = 35;
// Held sideways: the width beside the map for the information view and a
// slider a finger can still use.
constexpr double kSideBandWidth = 240;

timeval timevalFromMicros(std::int64_t micros) {
  std::int64_t seconds = micros / kMicrosPerSecond;
  std::int64_t rest = micros % kMicrosPerSecond;
  if (rest < 0) {
    rest += kMicrosPerSecond;
    seconds -= 1;
  }
  timeval t{};
  t.tv_sec = static_cast<decltype(t.tv_sec)>(seconds);
  t.tv_usec = static_cast<decltype(t.tv_usec)>(rest);
  return t;
}

// The wall clock as gettimeofday gives it.
timeval currentTime() { return timevalFromMicros(Clock::current().wallMicros()); }

// Field by field, borrowing a second when the microseconds come out negative.
timeval difference(const timeval& a, const timeval& b) {
  timeval d{};
  d.tv_sec = a.tv_sec - b.tv_sec;
  d.tv_usec = a.tv_usec - b.tv_usec;
  if (d.tv_usec < 0) {
    d.tv_usec += kMicrosPerSecond;
    d.tv_sec -= 1;
  }
  return d;
}

bool isGreater(const timeval& a, const timeval& b) {
  return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_usec > b.tv_usec;
}

std::int64_t micros(const timeval& t) {
  return static_cast<std::int64_t>(t.tv_sec) * kMicrosPerSecond + static_cast<std::int64_t>(t.tv_usec);
}

}  // namespace

PKColorPickerView::PKColorPickerView() : PKColorPickerView(Rect()) {}

PKColorPickerView::PKColorPickerView(Rect frame) : Control(frame) {
  setBackgroundColor(Colour::white(1));
  _init();
}

PKColorPickerView::PKColorPickerView(const Coder& coder) : Control(coder) { _init(); }

// Nothing is reported from here: a target may be half gone by now. An owner
// that wants the held-back colour asks for it first (reportHeldBackChange).
PKColorPickerView::~PKColorPickerView() = default;

void PKColorPickerView::_init() {
  _lastDrawTime = currentTime();
  _waitTimeDuration = timevalFromMicros(kWaitTimeMicros);
}

Colour PKColorPickerView::color() const {
  return Colour::fromHSB(_currentHsvColor.h, _currentHsvColor.s, _currentHsvColor.v, 1);
}

void PKColorPickerView::setColor(const Colour& color) { HSVColorFromUIColor(color, _currentHsvColor); }

Colour PKColorPickerView::shownColor() const { return color().withAlpha(_alphaValue); }

// --- Parts ------------------------------------------------------------------

void PKColorPickerView::listenTo(PKColorInfoViewInterface& part) {
  part.control().addTarget(
      this, [this, &part](Control&) { colorChangedFromInfoView(part); }, ControlEventValueChanged);
}

void PKColorPickerView::listenTo(PKColorMapViewInterface& part) {
  part.control().addTarget(
      this, [this, &part](Control&) { colorMapColorChanged(part); }, ControlEventValueChanged);
  listenForDragEnd(part.control());
}

void PKColorPickerView::listenTo(PKBrightnessSliderInterface& part) {
  part.control().addTarget(
      this, [this, &part](Control&) { brightnessChanged(part); }, ControlEventValueChanged);
  listenForDragEnd(part.control());
}

void PKColorPickerView::listenTo(PKAlphaSliderInterface& part) {
  part.control().addTarget(
      this, [this, &part](Control&) { alphaChanged(part); }, ControlEventValueChanged);
  listenForDragEnd(part.control());
}

// The finger has left: the colour under it must not wait behind the gap.
void PKColorPickerView::listenForDragEnd(Control& part) {
  part.addTarget(this, [this](Control&) { reportHeldBackChange(); }, ControlEventEditingDidEnd);
}

PKColorInfoViewInterface& PKColorPickerView::colorInfoView() {
  if (!_colorInfoView) {
    auto part = std::make_unique<PKColorInfoView>();
    part->setColor(color());
    listenTo(*part);
    _colorInfoView = addSubview(std::move(part));
  }
  return *_colorInfoView;
}

PKColorMapViewInterface& PKColorPickerView::colorMapView() {
  if (!_colorMapView) {
    auto part = PKColorMapView::colorMapWithFrame(Rect(), 1.0);
    part->setTileSize(kTileSize);
    part->setBrightness(_currentHsvColor.v);
    part->setColor(color());
    part->setAlpha(_alphaValue);
    listenTo(*part);
    // Shows only until the map's images are attached over it.
    part->setBackgroundColor(Colour(1, 0, 0, 1));
    _colorMapView = addSubview(std::move(part));
  }
  return *_colorMapView;
}

PKBrightnessSliderInterface& PKColorPickerView::brightnessSlider() {
  if (!_brightnessSlider) {
    auto part = std::make_unique<PKBrightnessSlider>(_wantsAlpha);
    part->setBrightnessLowerLimit(0);
    part->setColor(color());
    listenTo(*part);
    _brightnessSlider = addSubview(std::move(part));
  }
  return *_brightnessSlider;
}

PKAlphaSliderInterface* PKColorPickerView::alphaSlider() {
  if (!_alphaSlider && !_wantsAlpha) {
    _alphaValue = 1;
    return nullptr;
  }
  if (!_alphaSlider) {
    auto part = std::make_unique<PKAlphaSlider>();
    part->setColor(color());
    // Its own event goes out before the picker listens, so the picker does not hear it.
    part->setAlphaValue(_alphaValue);
    listenTo(*part);
    _alphaSlider = addSubview(std::move(part));
  }
  return _alphaSlider;
}

void PKColorPickerView::setColorInfoView(std::unique_ptr<PKColorInfoViewInterface> part) {
  _adoptedColorInfoView = std::move(part);
  _colorInfoView = _adoptedColorInfoView.get();
  if (!_colorInfoView) return;
  _colorInfoView->setColor(color());
  listenTo(*_colorInfoView);
}

void PKColorPickerView::setColorMapView(std::unique_ptr<PKColorMapViewInterface> part) {
  _adoptedColorMapView = std::move(part);
  _colorMapView = _adoptedColorMapView.get();
  if (!_colorMapView) return;
  _colorMapView->setBrightness(_currentHsvColor.v);
  _colorMapView->setColor(color());
  _colorMapView->control().setAlpha(_alphaValue);
  listenTo(*_colorMapView);
}

void PKColorPickerView::setBrightnessSlider(std::unique_ptr<PKBrightnessSliderInterface> part) {
  _adoptedBrightnessSlider = std::move(part);
  _brightnessSlider = _adoptedBrightnessSlider.get();
  if (!_brightnessSlider) return;
  _brightnessSlider->setColor(color());
  listenTo(*_brightnessSlider);
}

void PKColorPickerView::setAlphaSlider(std::unique_ptr<PKAlphaSliderInterface> part) {
  _adoptedAlphaSlider = std::move(part);
  _alphaSlider = _adoptedAlphaSlider.get();
  if (!_alphaSlider) return;
  _alphaSlider->setColor(color());
  _alphaSlider->setAlphaValue(_alphaValue);
  listenTo(*_alphaSlider);
}

// --- Handlers ---------------------------------------------------------------
// Each pushes to every part but the sender, through setters that send no
// event, so nothing comes back as a new change.

void PKColorPickerView::pushToAlphaSlider() {
  if (PKAlphaSliderInterface* slider = alphaSlider()) slider->setColor(color());
}

void PKColorPickerView::colorMapColorChanged(PKColorMapViewInterface& sender) {
  if (auto picked = sender.color()) HSVColorFromUIColor(*picked, _currentHsvColor);
  brightnessSlider().setColor(color());
  colorInfoView().setColor(shownColor());
  pushToAlphaSlider();
  sendActions();
}

void PKColorPickerView::brightnessChanged(PKBrightnessSliderInterface& sender) {
  _currentHsvColor.v = PKFloatValue(sender.brightness());
  colorMapView().setBrightness(_currentHsvColor.v);
  colorMapView().setColor(color());
  colorInfoView().setColor(shownColor());
  pushToAlphaSlider();
  sendActions();
}

void PKColorPickerView::alphaChanged(PKAlphaSliderInterface& sender) {
  _alphaValue = PKFloatValue(sender.alphaV());
  colorMapView().control().setAlpha(_alphaValue);
  colorInfoView().setColor(shownColor());
  sendActions();
}

void PKColorPickerView::colorChangedFromInfoView(PKColorInfoViewInterface& sender) {
  if (auto typed = sender.color()) HSVColorFromUIColor(*typed, _currentHsvColor);
  colorMapView().setBrightness(_currentHsvColor.v);
  colorMapView().setColor(color());
  brightnessSlider().setColor(color());
  pushToAlphaSlider();
  sendActions();
}

// --- Reporting --------------------------------------------------------------

void PKColorPickerView::sendActions() {
  const timeval now = currentTime();
  const timeval elapsed = difference(now, _lastDrawTime);
  if (isGreater(elapsed, _waitTimeDuration)) {
    report(now);
    return;
  }
  // Held back: reported at the first microsecond past the gap, where this
  // check passes, unless a report goes out before then.
  if (_pendingReport) return;
  const std::int64_t delay = std::max<std::int64_t>(1, micros(_waitTimeDuration) + 1 - micros(elapsed));
  _pendingReport = RunLoop::main().post(
      _scope,
      [this] {
        _pendingReport.reset();
        sendActions();
      },
      delay);
}

void PKColorPickerView::reportHeldBackChange() {
  if (_pendingReport) report(currentTime());
}

void PKColorPickerView::report(const timeval& now) {
  if (_pendingReport) RunLoop::main().cancel(*std::exchange(_pendingReport, std::nullopt));
  _lastDrawTime = now;
  sendActionsForControlEvents(ControlEventValueChanged);
}

// --- Layout -----------------------------------------------------------------

bool PKColorPickerView::usingAutoLayout() const { return !constraints().empty(); }

void PKColorPickerView::layoutSubviews() {
  Control::layoutSubviews();
  if (usingAutoLayout()) return;
  const double w = frame().width(), h = frame().height();

  // Whole tiles only: the map shrinks to its image and sits at the bottom left.
  Control& map = colorMapView().control();
  map.setFrame({0, kMapTop, w, std::max(w, h - kMapTop)});
  Size tiles = map.intrinsicContentSize();
  Rect info{kInfoViewInset, (h - tiles.height - kInfoViewHeight) / 2, kInfoViewWidth, kInfoViewHeight};
  if (h - tiles.height < kInfoViewHeight) {
    // A mend: these formulas size the map by the picker's width, so a picker
    // wider than tall (a phone held sideways) gets a map taller than itself,
    // running off the top with the information view and sliders above it.
    // Then the map takes the height there is, and the other parts stand
    // beside it, in the band that was above it.
    map.setFrame({0, 0, std::max(0.0, w - kSideBandWidth), h});
    tiles = map.intrinsicContentSize();
    info = {tiles.width + kInfoViewInset, (h - kInfoViewHeight) / 2, kInfoViewWidth, kInfoViewHeight};
  }
  map.setFrame({0, h - tiles.height, tiles.width, tiles.height});

  Control& infoView = colorInfoView().control();
  infoView.setFrame(info);
  const double right = info.maxX(), bottom = info.maxY();

  // The track's bottom is level with the top of the information view's label strip.
  const Rect track{right + kSliderGap, bottom - kPKColorInfoViewLabelHeight - kTrackHeight,
                   w - right - 2 * kSliderGap, kTrackHeight};
  Control& brightness = brightnessSlider().control();
  brightness.setFrame(brightness.frameForAlignmentRect(track));

  if (_wantsAlpha) {
    if (PKAlphaSliderInterface* slider = alphaSlider()) {
      Control& alpha = slider->control();
      alpha.setFrame(alpha.frameForAlignmentRect(track.offsetBy(0, -kAlphaSliderRise)));
    }
  }
}

}  // namespace vl
