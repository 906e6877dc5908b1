#pragma once
// Which function draws what a view, a layer or a presented screen shows
// beyond the common parts (background, corners, border, contents, children,
// which the renderer draws for every view and layer). One entry per kind,
// chosen by type: the first entry whose type the object has wins, so a kind
// is listed before the kinds it derives from.

#include <functional>
#include <type_traits>
#include <vector>

#include "host/render/PaintContext.h"
#include "host/ui/Layer.h"
#include "host/ui/View.h"
#include "host/ui/ViewController.h"

namespace vl {

class Painters {
 public:
  using ViewPaint = std::function<void(const View&, PaintContext&)>;
  using LayerPaint = std::function<void(const Layer&, PaintContext&)>;
  // Draws a presented controller filling `screen` (which includes the status bar).
  using ScreenPaint = std::function<void(ViewController&, PaintContext&, const Rect& screen)>;

  // The host's own kinds: labels, images, controls, bars, the settings table and its cells.
  static const Painters& standard();

  template <class T>
  Painters& view(void (*paint)(const T&, PaintContext&)) {
    views_.push_back({&isA<T, View>,
                      [paint](const View& v, PaintContext& c) { paint(static_cast<const T&>(v), c); }});
    return *this;
  }
  template <class T>
  Painters& layer(void (*paint)(const T&, PaintContext&)) {
    layers_.push_back({&isA<T, Layer>,
                       [paint](const Layer& l, PaintContext& c) { paint(static_cast<const T&>(l), c); }});
    return *this;
  }
  template <class T>
  Painters& screen(void (*paint)(T&, PaintContext&, const Rect&)) {
    screens_.push_back(
        {&isA<T, ViewController>,
         [paint](ViewController& v, PaintContext& c, const Rect& r) { paint(static_cast<T&>(v), c, r); }});
    return *this;
  }

  // None when no entry matches: the common parts are all there is to draw.
  const ViewPaint* forView(const View& v) const { return find(views_, v); }
  const LayerPaint* forLayer(const Layer& l) const { return find(layers_, l); }
  const ScreenPaint* forScreen(const ViewController& c) const { return find(screens_, c); }

 private:
  template <class T, class Object>
  static bool isA(const Object& o) {
    if constexpr (std::is_base_of_v<T, Object>)
      return true;
    else
      return dynamic_cast<const T*>(&o) != nullptr;
  }
  template <class Object, class Paint>
  struct Entry {
    std::function<bool(const Object&)> matches;
    Paint paint;
  };
  template <class Object, class Paint>
  static const Paint* find(const std::vector<Entry<Object, Paint>>& entries, const Object& o) {
    for (const auto& e : entries)
      if (e.matches(o)) return &e.paint;
    return nullptr;
  }

  std::vector<Entry<View, ViewPaint>> views_;
  std::vector<Entry<Layer, LayerPaint>> layers_;
  std::vector<Entry<ViewController, ScreenPaint>> screens_;
};

}  // namespace vl
