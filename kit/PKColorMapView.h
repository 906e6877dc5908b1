#pragma once
// The hue and saturation field of the colour picker: square tiles, hue
// changing by column (left to right), saturation by row (full at the top,
// 1 - limit at the bottom), all darkened by the brightness. A tap or drag
// picks the tile under the finger and reports a value change; setting a
// colour moves the cursor without reporting.
//
// The field is drawn once, on the map's own worker thread, as soon as the
// view has been laid out with a usable frame and has a tile size and a
// limit; until then the view is transparent, and it fades in once the
// images are attached (on the main thread). Brightness is the opacity of the
// colour layer over a black one, so it never redraws anything. A map laid
// out again at another size of whole tiles (the device turned) draws its
// images again the same way, so what is shown is what a touch picks.
//
// Threads: only createColorMapLayer runs on the worker. It reads a copy of
// the frame size, tile size and limit that the main thread keeps current,
// and hands the layers over through the locked accessors; the main thread
// attaches them. Destroying the map drops the creation if it has not
// started, waits for it if it has, and drops the hand-off. The worker also
// reads the device profile (the screen's scale, for the images) without a
// lock: the device does not change while a map exists, since the host sets
// it once before the pane loads, and tests set it before making a map and
// restore it after the map is gone.

#include <memory>
#include <mutex>
#include <optional>

#include "host/foundation/OperationQueue.h"
#include "host/foundation/RunLoop.h"
#include "host/ui/Control.h"
#include "host/ui/GestureRecognizer.h"
#include "host/ui/Image.h"
#include "kit/PKColorCursor.h"
#include "kit/PKColorMapViewInterface.h"
#include "kit/PKNumber.h"

namespace vl {

class Coder;

class PKColorMapView : public Control, public PKColorMapViewInterface {
 public:
  static std::unique_ptr<PKColorMapView> colorMapWithFrame(Rect frame);
  static std::unique_ptr<PKColorMapView> colorMapWithFrame(Rect frame, double saturationUpperLimit);
  // The colour image: C x R whole tiles of `tileSize` in `size`; column i has
  // hue i / C, row j saturation 1 - limit * j / (R - 1) (1 in a single row).
  // Drawn with C + R fills. None when no whole tile fits.
  static std::shared_ptr<const Image> colorMapImageWithSize(Size size, double tileSize, double saturationUpperLimit);
  // The same size, opaque black.
  static std::shared_ptr<const Image> backgroundImageWithSize(Size size, double tileSize);

  PKColorMapView();  // no frame, limit 0.95
  PKColorMapView(Rect frame, double saturationUpperLimit);
  // From an archive: no limit, so no map until one is set.
  explicit PKColorMapView(const Coder& coder);
  ~PKColorMapView() override;
  std::string_view className() const override { return "PKColorMapView"; }

  std::optional<Colour> color() const override { return _color; }
  // Moves the cursor to the colour's tile. No event.
  void setColor(const Colour& color) override;
  double brightness() const override { return _brightness; }
  // The colour layer's opacity, without animation. No event.
  void setBrightness(double brightness) override;
  PKNumber saturationUpperLimit() const override { return _saturationUpperLimit; }
  void setSaturationUpperLimit(PKNumber limit) override;
  PKNumber tileSize() const { return _tileSize; }
  // Also puts the cursor's frame back on tile (0, 0).
  void setTileSize(PKNumber tileSize);
  Control& control() override { return *this; }

  // Safe from any thread.
  Layer* colorMapLayer() const;
  void setColorMapLayer(std::unique_ptr<Layer> layer);
  Layer* colorMapBackgroundLayer() const;
  void setColorMapBackgroundLayer(std::unique_ptr<Layer> layer);

  void setFrame(Rect frame) override;
  void layoutSubviews() override;
  // The size of the whole tiles that fit the frame: the map image's size.
  Size intrinsicContentSize() const override;
  bool isAbleToCreateColorMap() const;
  // Draws both images and makes their layers, unless they exist. Worker thread.
  void createColorMapLayer();

  void handleTap(GestureRecognizer& recognizer);
  void handlePan(GestureRecognizer& recognizer);
  // Picks the tile at `p` and reports it; points outside the view are ignored.
  void update(Point p);
  void updateColorCursor();

  const PKColorCursor& colorCursor() const { return *_colorCursor; }
  const Layer& lineLayer() const { return *_lineLayer; }
  // For tests that wait for the creation.
  OperationQueue& initializeQueue() { return *_initializeQueue; }

 private:
  void _init();
  void updateQueueSuspension();
  void refreshCreationInputs();
  void placeCursorOnFirstTile();
  void attachColorMapLayers();
  // Draws the images again, on the worker, when the whole tiles that fit no longer match them.
  void redrawIfResized();
  void takeRedrawnImages();

  std::optional<Colour> _color;
  double _brightness = 0.5;
  PKNumber _saturationUpperLimit;
  PKColorCursor* _colorCursor = nullptr;
  std::unique_ptr<OperationQueue> _initializeQueue;
  bool _didLayoutSubview = false;
  Layer* _lineLayer = nullptr;
  PKNumber _tileSize;
  TaskScope _scope;

  // Shared with the worker.
  struct CreationInputs {
    Size frameSize;
    float tileSize = 0, saturationUpperLimit = 0;
  };
  mutable std::mutex _threadMutex;
  CreationInputs _creationInputs;
  Layer* _colorMapLayer = nullptr;
  Layer* _colorMapBackgroundLayer = nullptr;
  // Made on the worker, owned here until the main thread attaches them.
  std::unique_ptr<Layer> _detachedColorMapLayer, _detachedColorMapBackgroundLayer;
  // Drawn again on the worker for a new size, until the main thread takes them.
  std::shared_ptr<const Image> _redrawnColourImage, _redrawnBlackImage;

  // Main thread: the size of the images shown, and whether new ones are on their way.
  std::optional<Size> _shownImageSize;
  bool _redrawPending = false;
};

}  // namespace vl
