// The system's composers, presented over the page: the mail sheet and the
// post sheet, each with the keyboard up, as they open on the device.

#include <algorithm>

#include "host/foundation/Joined.h"
#include "host/render/Appearance.h"
#include "host/render/StandardPainters.h"
#include "host/ui/Device.h"

namespace vl::painters {

namespace {

constexpr double kFieldRow = 44, kInset = 15;
const Font kField = Font::systemFontOfSize(15);
const Font kCount = Font::systemFontOfSize(15);

// The keyboard spans the screen's width and touches its bottom edge. Both composers draw it last,
// over whatever reaches that far down.
void keyboardAtBottom(PaintContext& context, const Rect& screen) {
  double h = keyboardHeight();
  keyboard(KeyboardType::Default, context, {0, screen.height() - h, screen.width(), h});
}

// "To: ..." with its caption in grey and the value in ink, over a separator.
void fieldRow(const std::string& caption, const std::string& value, const Colour& valueColour, double y,
              PaintContext& context, double width) {
  TextPainter& t = context.text();
  // Set before anything is measured, since the caption's width decides where the value starts.
  t.setFont(kField);
  Rect row(kInset, y, width - 2 * kInset, kFieldRow);
  t.drawLine(caption, row, TextAlignment::Left, appearance::kGroupText);
  // The value follows its caption by 6 points instead of sitting in a fixed column, so a caption
  // 25 wide puts it at 15 + 25 + 6 = 46.
  double x = kInset + t.width(caption) + 6;
  t.drawLine(value, {x, y, width - x - kInset, kFieldRow}, TextAlignment::Left, valueColour);
  // The line starts at the inset but runs on to the screen's right edge, and lies inside the row's
  // height.
  context.fillRect({kInset, y + kFieldRow - context.hairline(), width - kInset, context.hairline()},
                   appearance::kSeparator);
}

}  // namespace

// Fills the screen from the back forwards: white, the three rows, the body, then the bars and the
// keyboard. The rows start directly below the bars.
void mailComposer(MailComposeViewController& mail, PaintContext& context, const Rect& screen) {
  double width = screen.width();
  context.fillRect(screen, Colour::white(1));
  double y = appearance::statusBarHeight() + appearance::navigationBarHeight();
  fieldRow("To:", joined(mail.toRecipients()), appearance::kSystemBlue, y, context, width);
  // `y` moves on inside the call, so the rows sit at 0, 44 and 88 below the bars. A row added
  // between them has to advance it in the same way.
  fieldRow("Cc/Bcc:", "", Colour::black(), y += kFieldRow, context, width);
  fieldRow("Subject:", mail.subject(), Colour::black(), y += kFieldRow, context, width);
  // Past the third row and a gap of 10, which puts the body 142 below the bars.
  y += kFieldRow + 10;
  TextPainter& t = context.text();
  t.setFont(kField);
  double keys = screen.height() - keyboardHeight();
  cairo_save(context.cairo());
  // A long message stops at the keyboard's top edge. On a screen too short for any body the height
  // is held at zero, because a negative one would give cairo a rectangle reaching upwards.
  cairo_rectangle(context.cairo(), 0, y, width, std::max(0.0, keys - y));
  cairo_clip(context.cairo());
  // The rectangle gives a place and a width but no height; the clip is what ends the text.
  t.drawLines(t.wrap(mail.messageBody(), width - 2 * kInset), {kInset, y, width - 2 * kInset, 0},
              TextAlignment::Left, Colour::black());
  cairo_restore(context.cairo());
  std::string title = mail.subject().empty() ? "New Message" : mail.subject();
  simpleBar(title, "Cancel", "Send", appearance::kSystemBlue, context, width);
  statusBar(context, width);
  keyboardAtBottom(context, screen);
}

// Gives the card and its two buttons their places from the screen and the device's idiom alone,
// without drawing. A phone 320 wide gets a card 304 wide at x 8; a pad 768 wide gets 540 at x 114.
PostComposerLayout postComposerLayout(const Rect& screen) {
  bool pad = Device::current().idiom == UserInterfaceIdiom::Pad;
  double cardWidth = pad ? 540 : screen.width() - 16;
  PostComposerLayout l;
  l.card = {(screen.width() - cardWidth) / 2, appearance::statusBarHeight() + (pad ? 60 : 10), cardWidth, 200};
  l.bar = {l.card.x(), l.card.y(), l.card.width(), kFieldRow};
  l.cancel = {l.bar.x() + 12, l.bar.y(), 100, l.bar.height()};
  // 112 back from the edge with a width of 100 leaves 12 points at the right, matching Cancel on
  // the left.
  l.post = {l.bar.maxX() - 112, l.bar.y(), 100, l.bar.height()};
  return l;
}

void postComposer(ComposeViewController& post, PaintContext& context, const Rect& screen) {
  // A card over the dimmed screen, between the status bar and the keyboard.
  context.fillRect(screen, appearance::kDim);
  PostComposerLayout l = postComposerLayout(screen);
  const Rect& card = l.card;
  const Rect& bar = l.bar;
  context.fillRect(card, appearance::kAlertBackground, 8);
  TextPainter& t = context.text();
  t.setFont(Font::systemFontOfSize(17));
  t.drawLine("Cancel", l.cancel, TextAlignment::Left, appearance::kSystemBlue);
  t.setFont(Font::boldSystemFontOfSize(17));
  t.drawLine("Post", l.post, TextAlignment::Right, appearance::kSystemBlue);
  std::string service = post.serviceType() == ServiceTypeTwitter ? "Twitter" : post.serviceType();
  // Drawn in the bold font still set from "Post", so a font change between the two would alter it.
  t.drawLine(service, {bar.x() + 90, bar.y(), bar.width() - 180, bar.height()}, TextAlignment::Center,
             Colour::black());
  context.fillRect({bar.x(), bar.maxY() - context.hairline(), bar.width(), context.hairline()},
                   appearance::kSeparator);
  t.setFont(kField);
  // The card is 200 high and the bar 44, which leaves 156. Starting 8 below the bar and 116 high,
  // the text ends 32 above the card's bottom, where the count's line begins.
  Rect body(card.x() + 12, bar.maxY() + 8, card.width() - 24, card.maxY() - bar.maxY() - 40);
  cairo_save(context.cairo());
  cairo_rectangle(context.cairo(), body.x(), body.y(), body.width(), body.height());
  cairo_clip(context.cairo());
  t.drawLines(t.wrap(post.initialText(), body.width()), body, TextAlignment::Left, Colour::black());
  cairo_restore(context.cairo());
  // What is left of the service's 140 characters.
  std::size_t characters = 0;
  // Counts UTF-8 code points by skipping continuation bytes, whose top bits are 10: "é" is two
  // bytes but adds one. The unsigned type keeps the bit test independent of whether plain char is
  // signed.
  for (unsigned char c : post.initialText()) characters += (c & 0xC0) != 0x80;
  // Signed arithmetic lets the number go below zero: 150 characters show -10, where an unsigned
  // subtraction would wrap.
  std::string left = std::to_string(140 - static_cast<long>(characters));
  t.drawLine(left, {card.x() + 12, card.maxY() - 32, card.width() - 24, 24}, TextAlignment::Right,
             appearance::kGroupText);
  keyboardAtBottom(context, screen);
}

}  // namespace vl::painters
