#include "host/ui/GraphicsContext.h"

#include <vector>

namespace vl {

namespace {
thread_local std::vector<GraphicsContext*> currentContexts;
}

void GraphicsContext::setFillColor(const Colour& c) { fill_ = c; }

void GraphicsContext::setRGBFillColor(double red, double green, double blue, double alpha) {
  fill_ = Colour(red, green, blue, alpha);
}

void GraphicsContext::setGrayFillColor(double gray, double alpha) { fill_ = Colour::white(gray, alpha); }

void GraphicsContext::fillRect(const Rect& r) {
  ++fills_;
  cairo_rectangle(cairo_, r.x(), r.y(), r.width(), r.height());
  cairo_set_source_rgba(cairo_, fill_.red(), fill_.green(), fill_.blue(), fill_.alpha());
  cairo_fill(cairo_);
}

void GraphicsContext::fillCurrentPath() {
  ++fills_;
  cairo_set_source_rgba(cairo_, fill_.red(), fill_.green(), fill_.blue(), fill_.alpha());
  cairo_fill(cairo_);
}

GraphicsContext* GraphicsContext::current() {
  return currentContexts.empty() ? nullptr : currentContexts.back();
}

void GraphicsContext::push(GraphicsContext* context) { currentContexts.push_back(context); }

void GraphicsContext::pop() {
  if (!currentContexts.empty()) currentContexts.pop_back();
}

}  // namespace vl
