/*
 * Composes the screen from back to front: a black ground, the window's page, the bars, the
 * presented controllers, then a dialog with its keyboard. drawWindow prepares the tree it is about
 * to draw, because drawView does no layout itself. drawDialog takes its positions from one
 * DialogGeometry, and both work in screen points.
 */
#include "host/render/ScreenRenderer.h"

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

}  // namespace

double ScreenRenderer::contentTop() { return appearance::statusBarHeight() + appearance::navigationBarHeight(); }

Canvas ScreenRenderer::render(Application& application) const {
  Rect screen = Screen::bounds();
  Canvas canvas(screen.size, Screen::scale());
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
  // Without a root controller the window's own views are drawn, with no bars or presented screens
  // over them.
  if (!root) {
    Renderer::prepare(window);
    renderer_.drawView(window, context);
    return;
  }
  Colour windowTint = window.tintColor().value_or(appearance::kSystemBlue);
  std::vector<ViewController*> presented;
  // Screens presented by the root are gathered before those presented by the top page, so the
  // page's lie above them.
  collectPresented(root, presented);
  if (auto* navigation = dynamic_cast<NavigationController*>(root)) {
    ViewController* top = navigation->topViewController();
    if (top) {
      View& page = top->view();
      Renderer::prepare(page);
      // The clip is set before the shift, so it stays fixed below the bars. With contentTop at 64
      // and a page frame at y = 10, the shift is 54 and drawView's own 10 brings the page to 64.
      cairo_save(cr);
      cairo_rectangle(cr, 0, contentTop(), screen.width(), screen.height() - contentTop());
      cairo_clip(cr);
      // Pages lie under the bars, their content inset by the bars' height.
      cairo_translate(cr, 0, contentTop() - page.frame().y());
      renderer_.drawView(page, context);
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
  // Drawn after the page, so it stays on top of it, but before the presented screens, which are
  // given the whole screen.
  painters::statusBar(context, screen.width());
  for (ViewController* c : presented)
    if (const Painters::ScreenPaint* paint = renderer_.painters().forScreen(*c)) (*paint)(*c, context, screen);
}

void ScreenRenderer::drawDialog(const AlertView& dialog, PaintContext& context, const Rect& screen) const {
  // Dims what is already drawn, so it has to come before the keyboard, accessory and dialog.
  context.fillRect(screen, appearance::kDim);
  DialogGeometry geometry(dialog);
  if (auto keys = geometry.keyboardFrame()) painters::keyboard(geometry.typingField()->keyboardType(), context, *keys);
  if (View* accessory = geometry.accessory()) {
    // Spans the screen above the keys, whatever frame it was made with.
    Rect at = geometry.accessoryFrame();
    cairo_save(context.cairo());
    // drawView adds the accessory's own origin, so it is subtracted here to land the view at the
    // computed place.
    cairo_translate(context.cairo(), at.x() - accessory->frame().x(), at.y() - accessory->frame().y());
    renderer_.drawView(*accessory, context);
    cairo_restore(context.cairo());
  }
  painters::alert(dialog, context, geometry.dialogArea());
}

}  // namespace vl
