#pragma once
// A colour: red, green, blue and alpha, each 0 to 1 (the platform's RGB form),
// with the HSB and white-level forms converted on request.

#include <optional>
#include <ostream>

namespace vl {

class Colour {
 public:
  constexpr Colour() = default;
  constexpr Colour(double r, double g, double b, double a = 1) : r_(r), g_(g), b_(b), a_(a) {}
  static Colour fromHSB(double hue, double saturation, double brightness, double alpha = 1);
  static constexpr Colour white(double level, double alpha = 1) { return {level, level, level, alpha}; }
  static constexpr Colour clear() { return {0, 0, 0, 0}; }
  static constexpr Colour black() { return {0, 0, 0, 1}; }

  double red() const { return r_; }
  double green() const { return g_; }
  double blue() const { return b_; }
  double alpha() const { return a_; }
  Colour withAlpha(double a) const { return {r_, g_, b_, a}; }

  struct HSB {
    double hue, saturation, brightness, alpha;
  };
  HSB hsb() const;

  bool operator==(const Colour&) const = default;

 private:
  double r_ = 0, g_ = 0, b_ = 0, a_ = 0;
};

void PrintTo(const Colour& c, std::ostream* os);
void PrintTo(const std::optional<Colour>& c, std::ostream* os);

}  // namespace vl
