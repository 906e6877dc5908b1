#include "host/render/ScreenRenderer.h"

#include <algorithm>

#include "host/render/Appearance.h"
#include "host/render/DialogGeometry.h"
#include "host/render/StandardPainters.h"
#include "host/ui/NavigationController.h"
#include "host/ui/Screen.h"

namespace vl {

namespace {

// Controllers presented over `base`, bottom first.
void collectPresented(ViewController* base, std::vector<ViewController*>& out) {
  for (ViewController* c = base ? base->presentedViewController() : nullptr; c; c = c->presentedViewController())
    out.push_back(c);
}

std::optional<double> pictureScale;  // main thread only, as all drawing

// Registered once, at start-up, as the drawn parts are: what leaves the screen
// is shown as it was drawn last while it moves away.
[[maybe_unused]] const bool picturesRegistered = [] {
  Application::shared().setViewPicture(
      [](View& view) { return Renderer().render(view, pictureScale.value_or(Screen::scale())).image(); });
  return true;
}();

}  // namespace

void ScreenRenderer::takePicturesAt(std::optional<double> scale) { pictureScale = scale; }

double ScreenRenderer::contentTop() { return appearance::statusBarHeight() + appearance::navigationBarHeight(); }

Canvas ScreenRenderer::render(Application& application) const { return render(Screen::scale(), application); }

Canvas ScreenRenderer::render(double scale, Application& application) const {
  Rect screen = Screen::bounds();
  Canvas canvas(screen.size, scale);
  PaintContext context(canvas.cairo(), canvas.scale(), renderer_);
  context.fillRect(screen, Colour::black());
  if (Window* window = application.keyWindow()) drawWindow(*window, context, screen);
  if (AlertView* dialog = application.frontmostAlert()) drawDialog(*dialog, context, screen);
  return canvas;
}

void ScreenRenderer::drawWindow(Window& window, PaintContext& context, const Rect& screen) const {
  cairo_t* cr = context.cairo();
  context.fillRect(screen, window.backgroundColor().value_or(Colour::white(1)));
  ViewController* root = window.rootViewController();
  if (!root) {
    Renderer::prepare(window);
    renderer_.drawView(window, context);
    return;
  }
  Colour windowTint = window.tintColor().value_or(appearance::kSystemBlue);
  std::vector<ViewController*> presented;
  collectPresented(root, presented);
  if (auto* navigation = dynamic_cast<NavigationController*>(root)) {
    ViewController* top = navigation->topViewController();
    if (top) {
      View& page = top->view();
      Renderer::prepare(page);
      cairo_save(cr);
      cairo_rectangle(cr, 0, contentTop(), screen.width(), screen.height() - contentTop());
      cairo_clip(cr);
      const NavigationController::Transition& moving = navigation->transition();
      const bool sliding = moving.motion.running() && moving.leaving;
      // A push slides the new page in from the right over the old one, which
      // drifts a third of the way left and dims; a pop does the reverse.
      const double p = sliding ? moving.motion.progress() : 1, w = screen.width();
      const double topX = !sliding ? 0 : moving.push ? w * (1 - p) : -w / 3 * (1 - p);
      auto drawLeaving = [&] {
        const double x = moving.push ? -w / 3 * p : w * p;
        context.drawImage(*moving.leaving, {{x, contentTop()}, moving.leaving->size()});
        if (moving.push) context.fillRect(screen, Colour::black().withAlpha(0.1 * p));
      };
      if (sliding && moving.push) drawLeaving();
      cairo_save(cr);
      // Pages lie under the bars, their content inset by the bars' height.
      cairo_translate(cr, topX, contentTop() - page.frame().y());
      renderer_.drawView(page, context);
      cairo_restore(cr);
      if (sliding && !moving.push) {
        context.fillRect(screen, Colour::black().withAlpha(0.1 * (1 - p)));
        drawLeaving();
      }
      cairo_restore(cr);
      collectPresented(top, presented);
    }
    Colour barTint = navigation->navigationBar().tintColor().value_or(windowTint);
    painters::navigationBar(*navigation, barTint, context, screen.width());
  } else {
    View& view = root->view();
    Renderer::prepare(view);
    renderer_.drawView(view, context);
  }
  painters::statusBar(context, screen.width());
  for (ViewController* c : presented)
    if (const Painters::ScreenPaint* paint = renderer_.painters().forScreen(*c)) (*paint)(*c, context, screen);
}

void ScreenRenderer::drawDialog(const AlertView& dialog, PaintContext& context, const Rect& screen) const {
  // Coming on: the screen dims, the keyboard rises from the bottom, and the
  // dialog grows into place from a little larger as it fades in.
  const double p = dialog.appearing().progress();
  cairo_t* cr = context.cairo();
  context.fillRect(screen, appearance::kDim.withAlpha(appearance::kDim.alpha() * p));
  DialogGeometry geometry(dialog);
  cairo_save(cr);
  if (auto keys = geometry.keyboardFrame()) {
    const double top = geometry.accessory() ? std::min(keys->y(), geometry.accessoryFrame().y()) : keys->y();
    cairo_translate(cr, 0, (screen.maxY() - top) * (1 - p));
    painters::keyboard(geometry.typingField()->keyboardType(), context, *keys);
  }
  if (View* accessory = geometry.accessory()) {
    // Spans the screen above the keys, whatever frame it was made with.
    Rect at = geometry.accessoryFrame();
    cairo_save(cr);
    cairo_translate(cr, at.x() - accessory->frame().x(), at.y() - accessory->frame().y());
    renderer_.drawView(*accessory, context);
    cairo_restore(cr);
  }
  cairo_restore(cr);
  if (p < 1) {
    const Rect area = geometry.dialogArea();
    const double grow = 1.15 - 0.15 * p;
    cairo_save(cr);
    cairo_translate(cr, area.midX(), area.midY());
    cairo_scale(cr, grow, grow);
    cairo_translate(cr, -area.midX(), -area.midY());
    cairo_push_group(cr);
    painters::alert(dialog, context, area);
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, p);
    cairo_restore(cr);
    return;
  }
  painters::alert(dialog, context, geometry.dialogArea());
}

}  // namespace vl
