#pragma once

#include <optional>
#include <string>

#include "host/ui/AttributedString.h"
#include "host/ui/Font.h"
#include "host/ui/View.h"

namespace vl {

enum class TextAlignment { Left, Center, Right };

// Shows text: plain in one font and colour, or attributed, run by run.
class Label : public View {
 public:
  using View::View;
  std::string_view className() const override { return "Label"; }
  const std::string& text() const { return text_; }
  // Plain text replaces any attributed text.
  void setText(std::string t) {
    text_ = std::move(t);
    attributed_.reset();
  }
  // Attributed text sets the plain text to its characters.
  const std::optional<AttributedString>& attributedText() const { return attributed_; }
  void setAttributedText(AttributedString a) {
    text_ = a.string();
    attributed_ = std::move(a);
  }
  std::optional<Colour> textColor() const { return textColor_; }
  void setTextColor(std::optional<Colour> c) { textColor_ = c; }
  const Font& font() const { return font_; }
  void setFont(Font f) { font_ = std::move(f); }
  TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(TextAlignment a) { alignment_ = a; }

 private:
  std::string text_;
  std::optional<AttributedString> attributed_;
  std::optional<Colour> textColor_ = Colour::black();
  Font font_;
  TextAlignment alignment_ = TextAlignment::Left;
};

}  // namespace vl
