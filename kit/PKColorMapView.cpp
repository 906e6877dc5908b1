/*
 * Draws a grid of hue columns and saturation rows, and turns touches into colours and colours into
 * a cursor position. _init queues the drawing on a suspended queue, which is released once the
 * view is laid out and has a tile size and a limit. The operation draws from inputs copied under
 * _threadMutex, and the main run loop then attaches the layers and fades the map in. Later size
 * changes replace only the images, one redraw at a time. Brightness is not drawn: it is the
 * opacity of the colour layer over a black one.
 */
#include "kit/PKColorMapView.h"

#include <algorithm>
#include <cmath>

#include "host/foundation/Coder.h"
#include "host/ui/PanGestureRecognizer.h"
#include "host/ui/Screen.h"
#include "host/ui/TapGestureRecognizer.h"
#include "host/ui/Transaction.h"
#include "values/HSVColor.h"
#include "values/ImageRenderer.h"

namespace vl {

namespace {

constexpr double kDefaultSaturationUpperLimit = 0.95;
constexpr double kFadeInDuration = 0.2;

// Whole tiles that fit. Without a usable tile size there are none, which
// keeps every division by the tile size or by the grid away from zero.
struct Grid {
  double columns = 0, rows = 0;
};

Grid gridFor(Size size, double tile) {
  // Written as a negation so that NaN is turned away along with zero and negative sizes.
  if (!(tile > 0)) return {};
  // An area of 100 by 50 with tiles of 15 has 6 columns and 3 rows; the remaining 10 and 5 points
  // belong to no tile.
  return {std::max(0.0, std::trunc(size.width / tile)), std::max(0.0, std::trunc(size.height / tile))};
}

// The bottom row's overlay is the limit; a single row is the top row, fully saturated.
double rowShare(double row, const Grid& g) { return g.rows > 1 ? row / (g.rows - 1) : 0; }

}  // namespace

std::unique_ptr<PKColorMapView> PKColorMapView::colorMapWithFrame(Rect frame) {
  return colorMapWithFrame(frame, kDefaultSaturationUpperLimit);
}

std::unique_ptr<PKColorMapView> PKColorMapView::colorMapWithFrame(Rect frame, double saturationUpperLimit) {
  return std::make_unique<PKColorMapView>(frame, saturationUpperLimit);
}

std::shared_ptr<const Image> PKColorMapView::colorMapImageWithSize(Size size, double tileSize,
                                                                   double saturationUpperLimit) {
  const Grid g = gridFor(size, tileSize);
  // The tile size may be NaN when there are no columns, and 0 times NaN is NaN; a zero here keeps
  // the image size at 0 by 0.
  const double t = g.columns > 0 ? tileSize : 0;
  return pk_imageWithSize({g.columns * t, g.rows * t}, [&](GraphicsContext& context, Rect rect) {
    for (double i = 0; i < g.columns; ++i) {
      // Dividing by the number of columns stops short of hue 1, which is the same red as hue 0: 12
      // columns end at 11/12.
      context.setFillColor(Colour::fromHSB(i / g.columns, 1, 1, 1));
      context.fillRect({i * t, 0, t, rect.height()});
    }
    // White over the hues, more in each lower row: saturation falls by row.
    for (double j = 0; j < g.rows; ++j) {
      // With 5 rows and a limit of 0.95 the white's alpha runs 0, 0.2375, 0.475, 0.7125, 0.95.
      // White of alpha a over a pure hue leaves saturation 1 - a, the value update computes for
      // the row.
      context.setFillColor(Colour::white(1, saturationUpperLimit * rowShare(j, g)));
      context.fillRect({0, j * t, rect.width(), t});
    }
  });
}

std::shared_ptr<const Image> PKColorMapView::backgroundImageWithSize(Size size, double tileSize) {
  const Grid g = gridFor(size, tileSize);
  const double t = g.columns > 0 ? tileSize : 0;
  return pk_imageWithSize({g.columns * t, g.rows * t}, [&](GraphicsContext& context, Rect rect) {
    context.setFillColor(Colour::white(1));
    context.fillRect(rect);
    // The black tiles cover the same grid as the colour image, so a colour layer at opacity 0.5
    // shows each tile at half its brightness.
    context.setGrayFillColor(0, 1);
    for (double j = 0; j < g.rows; ++j)
      for (double i = 0; i < g.columns; ++i) context.fillRect({i * t, j * t, t, t});
  });
}

PKColorMapView::PKColorMapView() : PKColorMapView(Rect(), kDefaultSaturationUpperLimit) {}

PKColorMapView::PKColorMapView(Rect frame, double saturationUpperLimit) : Control(frame) {
  setSaturationUpperLimit(saturationUpperLimit);
  _init();
}

PKColorMapView::PKColorMapView(const Coder& coder) : Control(coder) {
  _init();
  setBackgroundColor(Colour::white(1));
}

PKColorMapView::~PKColorMapView() {
  // First, so the creation is dropped or finished before anything it reads goes.
  _initializeQueue.reset();
}

void PKColorMapView::_init() {
  // Invisible until attachColorMapLayers fades the finished map in.
  setAlpha(0);
  _didLayoutSubview = false;
  setBrightness(0.5);
  setBackgroundColor(Colour::white(1));

  const double pixel = 1 / Screen::scale();
  // The hairline lies just above the bounds, at y -0.5 on a screen of scale 2.
  auto line = std::make_unique<Layer>(Rect(0, -pixel, frame().width(), pixel));
  line->setBackgroundColor(Colour::white(0.7, 1));
  _lineLayer = layer().addSublayer(std::move(line));

  _colorCursor = addSubview(PKColorCursor::colorCursorWithPoint({0, 0}));
  placeCursorOnFirstTile();

  addGestureRecognizer(std::make_unique<TapGestureRecognizer>())
      ->addTarget(this, [this](GestureRecognizer& r) { handleTap(r); });
  addGestureRecognizer(std::make_unique<PanGestureRecognizer>())
      ->addTarget(this, [this](GestureRecognizer& r) { handlePan(r); });

  refreshCreationInputs();
  _initializeQueue = std::make_unique<OperationQueue>();
  // Suspended before the operation is added, so the drawing cannot start before
  // isAbleToCreateColorMap agrees.
  _initializeQueue->setSuspended(true);
  _initializeQueue->addOperation([this] {
    createColorMapLayer();
    // Attaching changes the view's layer tree, so it is left to the main run loop.
    RunLoop::main().post(_scope, [this] { attachColorMapLayers(); });
  });
}

// Keeps the colour as given, without snapping it to a tile's colour; only the cursor moves, and no
// event is sent.
void PKColorMapView::setColor(const Colour& color) {
  _color = color;
  updateColorCursor();
}

void PKColorMapView::setBrightness(double brightness) {
  _brightness = brightness;
  Transaction transaction(true);
  if (Layer* l = colorMapLayer()) l->setOpacity(brightness);
}

void PKColorMapView::setSaturationUpperLimit(PKNumber limit) {
  _saturationUpperLimit = limit;
  refreshCreationInputs();
  updateQueueSuspension();
}

void PKColorMapView::setTileSize(PKNumber tileSize) {
  _tileSize = tileSize;
  // Refreshed before the queue may be released, so the operation does not start with the old tile
  // size.
  refreshCreationInputs();
  updateQueueSuspension();
  placeCursorOnFirstTile();
}

void PKColorMapView::placeCursorOnFirstTile() {
  const double t = PKFloatValue(_tileSize);
  const Size size = PKColorCursor::cursorSize();
  // Centres the cursor on the first tile: 28 points over a tile of 15 give an origin of -6.5.
  // updateColorCursor counts its translation from this frame, so it has to follow the tile size.
  _colorCursor->setFrame({(t - size.width) / 2, (t - size.height) / 2, size.width, size.height});
}

Layer* PKColorMapView::colorMapLayer() const {
  std::lock_guard lock(_threadMutex);
  return _colorMapLayer;
}

void PKColorMapView::setColorMapLayer(std::unique_ptr<Layer> layer) {
  std::lock_guard lock(_threadMutex);
  // This pointer stays in use after attachColorMapLayers has moved the ownership into the layer
  // tree.
  _colorMapLayer = layer.get();
  _detachedColorMapLayer = std::move(layer);
}

Layer* PKColorMapView::colorMapBackgroundLayer() const {
  std::lock_guard lock(_threadMutex);
  return _colorMapBackgroundLayer;
}

void PKColorMapView::setColorMapBackgroundLayer(std::unique_ptr<Layer> layer) {
  std::lock_guard lock(_threadMutex);
  _colorMapBackgroundLayer = layer.get();
  _detachedColorMapBackgroundLayer = std::move(layer);
}

void PKColorMapView::setFrame(Rect frame) {
  Control::setFrame(frame);
  // Copied after the base class has taken the new frame; the redraw itself waits for
  // layoutSubviews.
  refreshCreationInputs();
}

// Operations read this copy instead of the view's own members, which change without the lock. Code
// that changes the frame, the tile size or the limit has to call it.
void PKColorMapView::refreshCreationInputs() {
  std::lock_guard lock(_threadMutex);
  _creationInputs = {frame().size, PKFloatValue(_tileSize), PKFloatValue(_saturationUpperLimit)};
}

void PKColorMapView::layoutSubviews() {
  Control::layoutSubviews();
  updateColorCursor();
  // Set before the queue is checked, because isAbleToCreateColorMap refuses until it is true.
  _didLayoutSubview = true;
  updateQueueSuspension();
  redrawIfResized();
}

Size PKColorMapView::intrinsicContentSize() const {
  const double t = PKFloatValue(_tileSize);
  if (!(t > 0)) return {0, 0};
  const Grid g = gridFor(frame().size, t);
  // Whole tiles only, the size the images are drawn at: 100 by 50 with tiles of 15 gives 90 by 45.
  // redrawIfResized relies on the two agreeing.
  return {g.columns * t, g.rows * t};
}

bool PKColorMapView::isAbleToCreateColorMap() const {
  const Rect f = frame();
  if (!_didLayoutSubview) return false;
  if (!std::isfinite(f.x()) || !std::isfinite(f.y())) return false;  // no place at all
  if (f.isEmpty()) return false;
  if (f == Rect()) return false;
  if (!_saturationUpperLimit) return false;
  if (!_tileSize) return false;
  // A map of tiles with no size would never end.
  return PKFloatValue(_tileSize) > 0;
}

void PKColorMapView::updateQueueSuspension() {
  if (!_initializeQueue) return;  // the limit is set before setup
  // Works both ways: if a later layout finds the frame empty, the queue is suspended again and
  // operations not yet started wait.
  _initializeQueue->setSuspended(!isAbleToCreateColorMap());
}

void PKColorMapView::createColorMapLayer() {
  if (colorMapLayer()) return;
  CreationInputs in;
  {
    // The lock covers just the copy, so the slow drawing below does not block setters on the main
    // thread.
    std::lock_guard lock(_threadMutex);
    in = _creationInputs;
  }
  auto colourImage = colorMapImageWithSize(in.frameSize, in.tileSize, in.saturationUpperLimit);
  auto blackImage = backgroundImageWithSize(in.frameSize, in.tileSize);
  Transaction transaction(true);
  auto make = [](const std::shared_ptr<const Image>& image) {
    // A null image still gets a layer, of zero size, which a later redraw can fill.
    auto l = std::make_unique<Layer>(Rect({0, 0}, image ? image->size() : Size{}));
    l->setContents(image);
    if (image) l->setContentsScale(image->scale());
    return l;
  };
  setColorMapLayer(make(colourImage));
  setColorMapBackgroundLayer(make(blackImage));
}

void PKColorMapView::attachColorMapLayers() {
  std::unique_ptr<Layer> colour, black;
  {
    std::lock_guard lock(_threadMutex);
    colour = std::move(_detachedColorMapLayer);
    black = std::move(_detachedColorMapBackgroundLayer);
  }
  // Below the hairline and the cursor.
  if (black) layer().insertSublayer(std::move(black), 0);
  // The black layer went in at 0, so index 1 puts the colours directly over it.
  if (colour) layer().insertSublayer(std::move(colour), 1);
  {
    Transaction transaction(true);
    // The brightness may have been set while there was no layer to take it.
    if (Layer* l = colorMapLayer()) l->setOpacity(_brightness);
  }
  // Having a value here is what lets redrawIfResized act from now on.
  _shownImageSize = colorMapLayer() ? colorMapLayer()->frame().size : Size{};
  invalidateIntrinsicContentSize();
  View::animateWithDuration(kFadeInDuration, [this] { setAlpha(1); });
  redrawIfResized();  // laid out again while they were drawn
}

void PKColorMapView::redrawIfResized() {
  // While a redraw is pending, a further resize is not queued; takeRedrawnImages checks the size
  // again when it finishes.
  if (!_shownImageSize || _redrawPending || !_initializeQueue) return;
  const Size wanted = intrinsicContentSize();
  // Sizes are compared in whole tiles: with tiles of 15, a width going from 100 to 104 stays at 90
  // and needs no new image.
  if (wanted == *_shownImageSize || wanted.width <= 0 || wanted.height <= 0) return;
  _redrawPending = true;
  _initializeQueue->addOperation([this] {
    CreationInputs in;
    {
      std::lock_guard lock(_threadMutex);
      in = _creationInputs;
    }
    auto colourImage = colorMapImageWithSize(in.frameSize, in.tileSize, in.saturationUpperLimit);
    auto blackImage = backgroundImageWithSize(in.frameSize, in.tileSize);
    {
      std::lock_guard lock(_threadMutex);
      // Only images are handed over; the layers already on show are changed in takeRedrawnImages.
      _redrawnColourImage = std::move(colourImage);
      _redrawnBlackImage = std::move(blackImage);
    }
    RunLoop::main().post(_scope, [this] { takeRedrawnImages(); });
  });
}

void PKColorMapView::takeRedrawnImages() {
  std::shared_ptr<const Image> colour, black;
  {
    std::lock_guard lock(_threadMutex);
    colour = std::move(_redrawnColourImage);
    black = std::move(_redrawnBlackImage);
  }
  // Cleared before the check at the end, which would otherwise return at once.
  _redrawPending = false;
  Transaction transaction(true);
  auto show = [](Layer* l, const std::shared_ptr<const Image>& image) {
    if (!l) return;
    l->setFrame(Rect({0, 0}, image ? image->size() : Size{}));
    l->setContents(image);
    if (image) l->setContentsScale(image->scale());
  };
  // The layers stay where they are and keep their order and opacity, so the brightness need not be
  // applied again.
  show(colorMapLayer(), colour);
  show(colorMapBackgroundLayer(), black);
  _shownImageSize = colour ? colour->size() : Size{};
  invalidateIntrinsicContentSize();
  redrawIfResized();  // turned again while they were drawn
}

void PKColorMapView::handleTap(GestureRecognizer& recognizer) {
  if (recognizer.state() == GestureRecognizerState::Ended && recognizer.numberOfTouches() > 0)
    update(recognizer.locationOfTouch(0, this));
}

void PKColorMapView::handlePan(GestureRecognizer& recognizer) {
  const auto state = recognizer.state();
  if (state == GestureRecognizerState::Cancelled) sendActionsForControlEvents(ControlEventEditingDidEnd);
  if (state != GestureRecognizerState::Changed && state != GestureRecognizerState::Ended) return;
  PKColorCursorInterface& cursor = *_colorCursor;
  // When the fingers have lifted there may be no touch left to locate; the cursor then shrinks and
  // the last colour stands.
  if (recognizer.numberOfTouches() > 0) {
    update(recognizer.locationOfTouch(0, this));
    cursor.setEditing(true);
  } else {
    cursor.setEditing(false);
  }
  // After the last change: whoever holds changes back learns the drag is over.
  if (state == GestureRecognizerState::Ended) sendActionsForControlEvents(ControlEventEditingDidEnd);
}

void PKColorMapView::update(Point p) {
  // A drag that leaves the map changes nothing until it comes back.
  if (!bounds().contains(p)) return;
  const double t = PKFloatValue(_tileSize);
  const Grid g = gridFor(frame().size, t);
  if (g.columns < 1 || g.rows < 1) return;  // no tile to pick
  // The strip right of or below the whole tiles counts as the last tile.
  const double column = std::min(std::trunc(p.x / t), g.columns - 1);
  // With a height of 50 and tiles of 15, y 47 gives row 3, cut to 2, the last of the three.
  const double row = std::min(std::trunc(p.y / t), g.rows - 1);
  const double limit = PKFloatValue(_saturationUpperLimit);
  // Column 3 of 12 is hue 0.25. Row 2 of 5 has share 0.5, so a limit of 0.95 gives saturation 1 -
  // 0.475 = 0.525.
  _color = Colour::fromHSB(column / g.columns, 1 - rowShare(row, g) * limit, _brightness, 1);
  updateColorCursor();
  sendActionsForControlEvents(ControlEventValueChanged);
}

void PKColorMapView::updateColorCursor() {
  if (!_color) return;  // nothing picked yet: the cursor stays
  const float tile = PKFloatValue(_tileSize);
  if (!(tile > 0)) return;  // no grid to place it on: it stays
  HSVColor hsv;
  HSVColorFromUIColor(*_color, hsv);
  const double h = hsv.h == 1 ? 0 : hsv.h;
  const double t = tile;
  const float half = tile / 2.0f;
  const double W = frame().width(), H = frame().height();
  // The added half tile makes the later truncation round to the nearest column: with 12 columns,
  // hue 0.2499 gives 2.9988 + 0.5 and lands on column 3.
  const double x = std::trunc(W / t) * h * t + half;
  // Without a positive limit every row is fully saturated: the top row it is.
  const float limit = PKFloatValue(_saturationUpperLimit);
  const float inverseLimit = limit > 0 ? 1.0f / limit : 0.0f;
  // Reverses the saturation formula in update: with 5 rows and a limit of 0.95, saturation 0.525
  // gives 4 * 0.475 / 0.95 = 2, the row it came from. A limit too small to invert falls back to
  // the top row.
  const double y = std::isfinite(inverseLimit) ? (std::trunc(H / t) - 1) * (1 - hsv.s) * inverseLimit * t + half : half;
  // Hue is a circle: a hue close enough to 1 to round up to column C is
  // nearer column 0 (which it matches) than anything on the map.
  double column = std::trunc(x / t);
  const double columns = std::trunc(W / t);
  // With 12 columns, hue 0.97 gives 11.64 + 0.5, so column 12 becomes column 0.
  if (columns >= 1 && column >= columns) column -= columns;
  const float tx = static_cast<float>(column) * tile;
  const float ty = static_cast<float>(std::trunc(y / t)) * tile;
  _colorCursor->setColor(*_color);
  // The offset is a whole number of tiles from the first tile, which keeps the cursor centred on
  // the tile it marks.
  _colorCursor->setTransform(Transform::translation(tx, ty));
}

}  // namespace vl
