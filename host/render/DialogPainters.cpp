// Dialogs and the keyboard that comes up for their text fields.

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "host/render/Appearance.h"
#include "host/render/StandardPainters.h"
#include "host/ui/Device.h"
#include "host/ui/Screen.h"

namespace vl::painters {

namespace {

constexpr double kAlertWidth = 270, kAlertRadius = 7, kAlertPad = 16, kButtonHeight = 44, kFieldHeight = 26;
const Font kTitleFont = Font::boldSystemFontOfSize(17);
const Font kMessageFont = Font::systemFontOfSize(13);

// Every offset here is measured in points down from the dialog's own top edge; `alertBox` decides
// where that edge falls on the screen. The painter, the title frame and the button frames each
// build this layout again from the same dialog and area, so what is drawn and what is touched
// agree.
struct AlertLayout {
  std::vector<std::string> title, message;
  double titleTop = 0, titleBottom = 0, messageTop = 0, fieldsTop = 0, buttonsTop = 0, height = 0;
  // Where the title and message are cut off when the dialog is squeezed.
  double textBottom = 0;
  // Counted by asking for fields from index 0 until one comes back null. While this is zero,
  // `fieldsTop` means nothing and isn't read.
  std::size_t fields = 0;
  // Button indices top to bottom (or left to right when side by side).
  std::vector<long> order;
  bool sideBySide = false;
};

// `room`: the height the dialog may take. A dialog taller than that gives up
// lines of its message first, as the platform's scrolls them, so its field
// and buttons stay in view above a keyboard. One that still does not fit
// (a phone held sideways, a keyboard and its bar under it) closes its gaps
// and keeps its title to one line, cut with an ellipsis, and what of the
// message fits under it: the title stays on the screen.
AlertLayout layOut(const AlertView& dialog, TextPainter& text, double room) {
  // The roomy layout is worked out first, running `y` down the dialog. The text painter measures
  // with whatever font was set last, so the font is set before each wrap and line height.
  AlertLayout l;
  const double width = kAlertWidth - 2 * kAlertPad;
  double y = 19;
  if (!dialog.title().empty()) {
    text.setFont(kTitleFont);
    l.title = text.wrap(dialog.title(), width);
    l.titleTop = y;
    y += l.title.size() * text.lineHeight() * 1.15;
    l.titleBottom = y;
  }
  if (!dialog.message().empty()) {
    text.setFont(kMessageFont);
    y += 4;
    l.message = text.wrap(dialog.message(), width);
    l.messageTop = y;
    y += l.message.size() * text.lineHeight() * 1.15;
  }
  // Taken before the gaps under the text are added, so that it marks the end of the last text line
  // and can serve as the clip edge.
  l.textBottom = y;
  while (dialog.textFieldAtIndex(l.fields)) ++l.fields;
  if (l.fields) {
    y += 12;
    l.fieldsTop = y;
    y += l.fields * kFieldHeight;
  }
  y += 18;
  l.buttonsTop = y;
  long n = static_cast<long>(dialog.buttonTitles().size());
  // Exactly two buttons share one row and so count as a single row of height. One button, or three
  // and more, stack at 44 points each, and with none the height is 0.
  l.sideBySide = n == 2;
  // With four buttons and cancel at index 0 the order becomes 1, 2, 3, 0. A negative cancel index
  // matches no button, so the titles then keep their own order.
  for (long i = 0; i < n; ++i)
    if (n <= 2 || i != dialog.cancelButtonIndex()) l.order.push_back(i);
  // With three or more, the cancel button sits at the bottom.
  if (n > 2 && dialog.cancelButtonIndex() >= 0) l.order.push_back(dialog.cancelButtonIndex());
  const double buttons = (l.sideBySide ? 1 : static_cast<double>(n)) * kButtonHeight;
  l.height = y + buttons;
  // The message's lines go first, cut off at the bottom of the text.
  const double squeeze = std::max(0.0, l.height - room);
  // Only the space under the title can be given up, or under the top margin of 19 if there is no
  // title. With no title or fields, two buttons and 100 points of message, the height is 19 + 4 +
  // 100 + 18 + 44 = 185. A room of 160 squeezes it by 25, so the text ends at 98 instead of 123
  // and the buttons start at 116. A dialog that fits has a squeeze of 0 and leaves here unchanged.
  if (squeeze <= l.textBottom - std::max(l.titleBottom, 19.0)) {
    // The message keeps all its lines in this case; `alert` clips them at `textBottom`, which can
    // fall partway through a line.
    l.textBottom -= squeeze;
    l.fieldsTop -= squeeze;
    l.buttonsTop -= squeeze;
    l.height -= squeeze;
    return l;
  }

  // Tight: small gaps, the title on one line, then as many message lines as fit.
  constexpr double kTightTop = 6, kTightGap = 6;
  y = kTightTop;
  if (!l.title.empty()) {
    text.setFont(kTitleFont);
    if (l.title.size() > 1) l.title = {text.truncated(dialog.title(), width)};
    l.titleTop = y;
    y += text.lineHeight();
    l.titleBottom = y;
  }
  // Everything that must stay under the text. One field and two buttons take 6 + 26 + 6 + 44 = 82
  // points, and the message gets what is left of the room after that and the title.
  const double below = (l.fields ? kTightGap + l.fields * kFieldHeight : 0) + kTightGap + buttons;
  if (!l.message.empty()) {
    text.setFont(kMessageFont);
    const double line = text.lineHeight();
    // The floor at zero comes before the cast, since a negative double can't be converted to an
    // unsigned size. A result of 0 drops the whole message.
    const auto fit = static_cast<std::size_t>(std::max(0.0, std::floor((room - below - y) / line)));
    if (fit < l.message.size()) {
      // The last line shown says there is more.
      if (fit > 0) l.message[fit - 1] = text.truncated(l.message[fit - 1] + " " + l.message[fit] + "\xE2\x80\xA6", width);
      l.message.resize(fit);
    }
    l.messageTop = y;
    y += l.message.size() * line;
  }
  l.textBottom = y;
  if (l.fields) {
    y += kTightGap;
    l.fieldsTop = y;
    y += l.fields * kFieldHeight;
  }
  y += kTightGap;
  l.buttonsTop = y;
  // This can still exceed the room when the title, fields and buttons alone are too tall;
  // `alertBox` deals with that case.
  l.height = y + buttons;
  return l;
}

// Centred in the area; one still too tall keeps its top on the screen and
// runs into what is below the area.
Rect alertBox(const AlertLayout& l, const Rect& area) {
  // A box of 120 in an area from 0 to 100 would start at -20, so it starts at 0 and reaches 20
  // points past the area.
  double y = l.height <= area.height() ? area.midY() - l.height / 2 : std::max(0.0, area.maxY() - l.height);
  return {std::round(area.midX() - kAlertWidth / 2), std::round(y), kAlertWidth, l.height};
}

// A special key gets the other cap colour and types nothing; the space bar is therefore not
// special, though its label is a word.
struct Key {
  std::string label;
  double width;  // in key units
  bool special = false;
};

using KeyRow = std::vector<Key>;

// Rows run top to bottom and hold at most 10 units, the width `keyboardKeys` divides the keyboard
// by. Seven letters with two keys of 1.4 make 9.8, and the bottom row makes exactly 10.
std::vector<KeyRow> keyRows(KeyboardType type) {
  // Splits by byte, so it suits ASCII characters only. The arrow and delete symbols take three
  // bytes each in UTF-8 and are added as whole labels.
  auto letters = [](std::string s) {
    KeyRow row;
    for (char c : s) row.push_back({std::string(1, c), 1});
    return row;
  };
  if (type == KeyboardType::NumbersAndPunctuation) {
    KeyRow third{{"#+=", 1.4, true}};
    for (const char* k : {".", ",", "?", "!", "'"}) third.push_back({k, 1.4});
    third.push_back({"\xE2\x8C\xAB", 1.4, true});
    return {letters("1234567890"), letters("-/:;()$&@\""), third,
            {{"ABC", 2.5, true}, {"space", 5, false}, {"return", 2.5, true}}};
  }
  KeyRow third{{"\xE2\x87\xA7", 1.4, true}};
  for (char c : std::string("ZXCVBNM")) third.push_back({std::string(1, c), 1});
  third.push_back({"\xE2\x8C\xAB", 1.4, true});
  return {letters("QWERTYUIOP"), letters("ASDFGHJKL"), third,
          {{"123", 2.5, true}, {"space", 5, false}, {"return", 2.5, true}}};
}

void keyCap(const Rect& r, const std::string& label, bool special, double size, PaintContext& context) {
  context.fillRect({r.x(), r.y() + 1, r.width(), r.height()}, appearance::kKeyShadow, 5);
  context.fillRect(r, special ? appearance::kSpecialKey : appearance::kKey, 5);
  TextPainter& t = context.text();
  // Length is counted in bytes, so "space" and "return" shrink to 0.7 of the size, while
  // three-character labels such as "123" keep the full size.
  bool word = label.size() > 3 && label != "\xE2\x8C\xAB" && label != "\xE2\x87\xA7";
  t.setFont(Font::systemFontOfSize(word ? size * 0.7 : size));
  t.drawLine(label, r, TextAlignment::Center, Colour::black());
}

// Listed row by row, three to a row. Positions 9 and 11, the blank and the delete key, are the
// ones `numberPadKeys` marks special.
constexpr const char* kPadDigits[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "", "0", "\xE2\x8C\xAB"};

// Three columns leave two gaps and four rows leave three, each one hairline wide. In a box of 320
// by 216 with a hairline of 0.5, a key is 319 / 3 = 106.33 wide and 214.5 / 4 = 53.625 high.
std::vector<KeyFrame> numberPadKeys(const Rect& box, double hair) {
  double w = (box.width() - 2 * hair) / 3, h = (box.height() - 3 * hair) / 4;
  std::vector<KeyFrame> keys;
  for (int i = 0; i < 12; ++i) {
    int col = i % 3, row = i / 3;
    keys.push_back({kPadDigits[i], {box.x() + col * (w + hair), box.y() + row * (h + hair), w, h}, i == 9 || i == 11});
  }
  return keys;
}

void numberPad(PaintContext& context, const Rect& box) {
  static const char* letters[] = {"", "ABC", "DEF", "GHI", "JKL", "MNO", "PQRS", "TUV", "WXYZ", "", "", ""};
  TextPainter& t = context.text();
  // The whole box is filled first and the keys are laid over it, so this colour shows through the
  // gaps as the lines between them.
  context.fillRect(box, appearance::kKeyShadow);
  std::vector<KeyFrame> keys = numberPadKeys(box, context.hairline());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const Rect& key = keys[i].frame;
    context.fillRect(key, keys[i].special ? appearance::kKeyboardBackground : appearance::kKey);
    if (i == 11) {
      t.setFont(Font::systemFontOfSize(22));
      t.drawLine(keys[i].label, key, TextAlignment::Center, Colour::black());
      continue;
    }
    bool lettered = *letters[i] != 0;
    t.setFont(Font::systemFontOfSize(25));
    // A digit with letters moves up 6 points to make room for them; 1 and 0 have none and stay
    // centred.
    t.drawLine(keys[i].label, {key.x(), key.y() - (lettered ? 6 : 0), key.width(), key.height()},
               TextAlignment::Center, Colour::black());
    if (lettered) {
      t.setFont(Font::boldSystemFontOfSize(9));
      t.drawLine(letters[i], {key.x(), key.maxY() - 16, key.width(), 10}, TextAlignment::Center, Colour::black());
    }
  }
}

}  // namespace

// Held sideways the keyboard is lower, as the platform's is.
double keyboardHeight() {
  const bool pad = Device::current().idiom == UserInterfaceIdiom::Pad;
  if (Device::orientation() == Orientation::Landscape) return pad ? 352 : 162;
  return pad ? 264 : 216;
}

// Frames come row by row, in the coordinates of `box`. The painter and the touch parts both take
// them from here, so a change to the spacing moves the drawn key and its touch area together.
// `hairline` matters to the number pad alone.
std::vector<KeyFrame> keyboardKeys(KeyboardType type, const Rect& box, double hairline) {
  bool pad = Device::current().idiom == UserInterfaceIdiom::Pad;
  if (type == KeyboardType::NumberPad && !pad) return numberPadKeys(box, hairline);
  // A pad has no number pad: number entry gets the keyboard's numbers and punctuation.
  if (type == KeyboardType::NumberPad) type = KeyboardType::NumbersAndPunctuation;
  std::vector<KeyRow> rows = keyRows(type);
  const double gap = pad ? 12 : 6, rowGap = pad ? 10 : 12, top = pad ? 8 : 11;
  // On a phone with a box 216 high this is (216 - 11 - 36 - 4) / 4 = 41.25.
  double keyHeight = (box.height() - top - rowGap * (rows.size() - 1) - (pad ? 8 : 4)) / rows.size();
  // Ten keys of one unit need nine gaps between them and one at each side, hence 11. At 320 points
  // wide with gaps of 6, a unit is 25.4.
  double unit = (box.width() - gap * 11) / 10;
  std::vector<KeyFrame> keys;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    double units = 0;
    for (const Key& k : rows[r]) units += k.width;
    double rowWidth = units * unit + (rows[r].size() - 1) * gap;
    // The last row spans the keyboard, the others are centred.
    double scale = r + 1 == rows.size() ? (box.width() - 2 * gap - (rows[r].size() - 1) * gap) / (units * unit) : 1;
    double x = r + 1 == rows.size() ? box.x() + gap : box.x() + (box.width() - rowWidth) / 2;
    double y = box.y() + top + r * (keyHeight + rowGap);
    // In the bottom row at that width, the three keys share 320 - 12 - 12 = 296 points, so the
    // space bar gets 148 and its neighbours 74 each.
    for (const Key& k : rows[r]) {
      double w = k.width * unit * scale;
      keys.push_back({k.label, {x, y, w, keyHeight}, k.special});
      x += w + gap;
    }
  }
  return keys;
}

void keyboard(KeyboardType type, PaintContext& context, const Rect& box) {
  bool pad = Device::current().idiom == UserInterfaceIdiom::Pad;
  if (type == KeyboardType::NumberPad && !pad) {
    numberPad(context, box);
    return;
  }
  context.fillRect(box, appearance::kKeyboardBackground);
  for (const KeyFrame& k : keyboardKeys(type, box, context.hairline()))
    keyCap(k.frame, k.label, k.special, pad ? 22 : 20, context);
}

void alert(const AlertView& dialog, PaintContext& context, const Rect& area) {
  TextPainter& text = context.text();
  AlertLayout l = layOut(dialog, text, area.height());
  const AlertFrames frames = alertFrames(dialog, text, area);
  const Rect& box = frames.box;
  context.fillRect(box, appearance::kAlertBackground, kAlertRadius);
  const double inner = kAlertWidth - 2 * kAlertPad;
  cairo_save(context.cairo());
  cairo_rectangle(context.cairo(), box.x(), box.y(), box.width(), l.textBottom);
  cairo_clip(context.cairo());
  if (!l.title.empty()) {
    text.setFont(kTitleFont);
    text.drawLines(l.title, {box.x() + kAlertPad, box.y() + l.titleTop, inner, 0}, TextAlignment::Center,
                   Colour::black());
  }
  if (!l.message.empty()) {
    text.setFont(kMessageFont);
    text.drawLines(l.message, {box.x() + kAlertPad, box.y() + l.messageTop, inner, 0}, TextAlignment::Center,
                   Colour::black());
  }
  cairo_restore(context.cairo());
  for (std::size_t i = 0; i < frames.fields.size(); ++i) {
    const Rect& field = frames.fields[i];
    context.fillRect(field, Colour::white(1));
    context.strokeRect(field, appearance::kFieldBorder, context.hairline());
    fieldText(*dialog.textFieldAtIndex(i), {field.x() + 5, field.y(), field.width() - 10, field.height()}, context);
  }
  double hair = context.hairline();
  const auto& titles = dialog.buttonTitles();
  for (std::size_t slot = 0; slot < frames.buttons.size(); ++slot) {
    const auto& [index, button] = frames.buttons[slot];
    context.fillRect({button.x(), button.y(), button.width(), hair}, appearance::kSeparator);
    if (l.sideBySide && slot == 1) context.fillRect({button.x(), button.y(), hair, button.height()}, appearance::kSeparator);
    text.setFont({Font::kSystemFamily, 17, index == dialog.cancelButtonIndex()});
    text.drawLine(titles[static_cast<std::size_t>(index)], {button.x() + 8, button.y(), button.width() - 16, button.height()},
                  TextAlignment::Center, appearance::kSystemBlue);
  }
}

AlertFrames alertFrames(const AlertView& dialog, TextPainter& text, const Rect& area) {
  AlertLayout l = layOut(dialog, text, area.height());
  AlertFrames f;
  f.box = alertBox(l, area);
  const Rect& box = f.box;
  const double inner = kAlertWidth - 2 * kAlertPad;
  if (!l.title.empty()) f.title = Rect(box.x() + kAlertPad, box.y() + l.titleTop, inner, l.titleBottom - l.titleTop);
  // The message as far as it is shown: a squeezed dialog cuts it off at the text's bottom.
  if (!l.message.empty())
    f.message = Rect(box.x() + kAlertPad, box.y() + l.messageTop, inner, std::max(0.0, l.textBottom - l.messageTop));
  for (std::size_t i = 0; i < l.fields; ++i)
    f.fields.emplace_back(box.x() + 15, box.y() + l.fieldsTop + i * kFieldHeight, kAlertWidth - 30, kFieldHeight);
  for (std::size_t slot = 0; slot < l.order.size(); ++slot)
    f.buttons.emplace_back(l.order[slot],
                           l.sideBySide ? Rect(box.x() + slot * kAlertWidth / 2, box.y() + l.buttonsTop,
                                               kAlertWidth / 2, kButtonHeight)
                                        : Rect(box.x(), box.y() + l.buttonsTop + slot * kButtonHeight, kAlertWidth,
                                               kButtonHeight));
  return f;
}

}  // namespace vl::painters
