// Draws the bundle's pictures: the heart of the navigation bar's button and
// the banner for phones and tablets. Run at build time; writes into the
// folder given as its one argument.

#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Colour parts run from 0 to 1, as cairo expects. The tint fills the heart, ends the banner's
// sweep and colours the record's centre.
constexpr double kTint[3] = {52 / 255.0, 170 / 255.0, 220 / 255.0};
constexpr double kNight[3] = {18 / 255.0, 34 / 255.0, 64 / 255.0};

bool save(cairo_surface_t* surface, const std::string& path) {
  cairo_surface_flush(surface);
  // A surface that could not be created is an error object rather than null, and writing it
  // reports that error here.
  if (cairo_surface_write_to_png(surface, path.c_str()) != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "draw_pictures: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

void heartPath(cairo_t* cr, double cx, double top, double size) {
  // Two arcs for the lobes and two curves meeting at the point.
  const double r = size / 4;
  cairo_new_path(cr);
  cairo_move_to(cr, cx, top + size * 0.92);
  cairo_curve_to(cr, cx - size * 0.12, top + size * 0.78, cx - size / 2, top + size * 0.58, cx - size / 2,
                 top + size * 0.32);
  // Cairo's y axis points down, so going from pi to 2 pi passes over the top. It starts where the
  // left curve ended and finishes at cx, where the second lobe begins.
  cairo_arc(cr, cx - r, top + size * 0.32, r, M_PI, 2 * M_PI);
  cairo_arc(cr, cx + r, top + size * 0.32, r, M_PI, 2 * M_PI);
  cairo_curve_to(cr, cx + size / 2, top + size * 0.58, cx + size * 0.12, top + size * 0.78, cx, top + size * 0.92);
  cairo_close_path(cr);
}

bool drawHeart(const std::string& folder) {
  const int side = 44;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
  cairo_t* cr = cairo_create(s);
  heartPath(cr, side / 2.0, 5, side - 10);
  cairo_set_source_rgb(cr, kTint[0], kTint[1], kTint[2]);
  cairo_fill(cr);
  cairo_destroy(cr);
  bool ok = save(s, folder + "/heart.png");
  cairo_surface_destroy(s);
  return ok;
}

// A night-to-tint sweep, an album sleeve with its record sliding out, and the name.
bool drawBanner(const std::string& path, int width, int height) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(s);

  cairo_pattern_t* sweep = cairo_pattern_create_linear(0, 0, width, height);
  cairo_pattern_add_color_stop_rgb(sweep, 0, kNight[0], kNight[1], kNight[2]);
  cairo_pattern_add_color_stop_rgb(sweep, 1, kTint[0], kTint[1], kTint[2]);
  cairo_set_source(cr, sweep);
  cairo_paint(cr);
  // The context holds its own reference to its source, so this gives up only the one held here.
  cairo_pattern_destroy(sweep);

  // Sizes follow the height alone, so both banners carry the same drawing and only its left edge
  // differs. At height 200 the sleeve is 124 wide and starts at x 59.6 in the 640 banner and 507.6
  // in the 1536 one.
  const double side = height * 0.62;
  const double x = width / 2.0 - side * 2.1, y = (height - side) / 2;
  // The record, half out of its sleeve, with grooves.
  const double cx = x + side * 0.95, cy = y + side / 2, r = side * 0.46;
  // Drawn before the sleeve, which then covers its left part. At height 200 about 51 pixels stay
  // visible to the right.
  cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
  cairo_set_source_rgb(cr, 0.06, 0.07, 0.09);
  cairo_fill(cr);
  cairo_set_line_width(cr, 1.5);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.12);
  // Gives five grooves, at 0.45, 0.57, 0.69, 0.81 and 0.93 of the radius.
  for (double g = r * 0.45; g < r * 0.95; g += r * 0.12) {
    cairo_new_path(cr);
    cairo_arc(cr, cx, cy, g, 0, 2 * M_PI);
    cairo_stroke(cr);
  }
  // Stroking and filling both clear the path, so no line joins this circle to the last groove.
  cairo_arc(cr, cx, cy, r * 0.3, 0, 2 * M_PI);
  cairo_set_source_rgb(cr, kTint[0], kTint[1], kTint[2]);
  cairo_fill(cr);
  // The sleeve: the artwork the pane themes from.
  cairo_pattern_t* art = cairo_pattern_create_linear(x, y, x + side, y + side);
  cairo_pattern_add_color_stop_rgb(art, 0, 0.98, 0.62, 0.30);
  cairo_pattern_add_color_stop_rgb(art, 1, 0.85, 0.22, 0.45);
  cairo_rectangle(cr, x, y, side, side);
  cairo_set_source(cr, art);
  cairo_fill(cr);
  cairo_pattern_destroy(art);

  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, height * 0.3);
  cairo_set_source_rgb(cr, 1, 1, 1);
  // The point is the left end of the text's baseline, not its top; at height 200 the baselines lie
  // at y 110 and 150.
  cairo_move_to(cr, x + side * 1.7, height * 0.55);
  cairo_show_text(cr, "Velumine");
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, height * 0.11);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.85);
  cairo_move_to(cr, x + side * 1.72, height * 0.75);
  cairo_show_text(cr, "Your music, in every colour");

  cairo_destroy(cr);
  bool ok = save(s, path);
  cairo_surface_destroy(s);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: draw_pictures FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  bool ok = drawHeart(folder);
  // The call stands before "&& ok", so a failed picture does not keep the later ones from being
  // drawn.
  ok = drawBanner(folder + "/banner_iphone.png", 640, 200) && ok;
  ok = drawBanner(folder + "/banner_ipad.png", 1536, 200) && ok;
  // Cairo allows this only once all its objects are gone; the drawing functions have released
  // theirs by now.
  cairo_debug_reset_static_data();
  return ok ? 0 : 1;
}
