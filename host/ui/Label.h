#pragma once

#include <string>

#include "host/ui/View.h"

namespace vl {

enum class TextAlignment { Left, Center, Right };

struct Font {
  std::string family = "DejaVu Sans";
  double size = 17;
  bool bold = false;
  bool operator==(const Font&) const = default;
};

class Label : public View {
 public:
  using View::View;
  std::string_view className() const override { return "Label"; }
  const std::string& text() const { return text_; }
  void setText(std::string t) { text_ = std::move(t); }
  std::optional<Colour> textColor() const { return textColor_; }
  void setTextColor(std::optional<Colour> c) { textColor_ = c; }
  const Font& font() const { return font_; }
  void setFont(Font f) { font_ = std::move(f); }
  TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(TextAlignment a) { alignment_ = a; }

 private:
  std::string text_;
  std::optional<Colour> textColor_ = Colour::black();
  Font font_;
  TextAlignment alignment_ = TextAlignment::Left;
};

}  // namespace vl
