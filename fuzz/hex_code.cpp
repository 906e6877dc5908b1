// Hex codes: a stored colour value read from the settings file, and the code
// a user types into the colour information view's dialog. Reading never
// fails (no digits read as black) and a colour written back reads the same;
// in the view, a typed code is the colour it names (one or two leading "#",
// six hex digits or the three of the short form), and anything else brings
// the invalid-code alert and leaves the colour as it was.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/FuzzDevice.h"
#include "host/ui/EventGenerator.h"
#include "host/ui/TapGestureRecognizer.h"
#include "kit/PKColorInfoView.h"
#include "values/HexColour.h"

namespace {

bool isStoredForm(const std::string& s) {
  if (s.size() != 7 || s[0] != '#') return false;
  for (std::size_t i = 1; i < 7; ++i)
    if (!((s[i] >= '0' && s[i] <= '9') || (s[i] >= 'a' && s[i] <= 'f'))) return false;
  return true;
}

// What a typed code stands for, written out plainly: "#" and six lower-case
// digits, or empty when it is to be refused.
std::string meantCode(std::string typed) {
  std::size_t hashes = typed.find_first_not_of('#');
  if (hashes == std::string::npos) hashes = typed.size();
  if (hashes > 2) return "";
  std::string digits = typed.substr(hashes);
  if (digits.size() != 6 && digits.size() != 3) return "";
  if (digits.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos) return "";
  for (char& c : digits) c = static_cast<char>(c >= 'A' && c <= 'F' ? c - 'A' + 'a' : c);
  if (digits.size() == 3) digits = {digits[0], digits[0], digits[1], digits[1], digits[2], digits[2]};
  return "#" + digits;
}

bool inUnitRange(double c) { return c >= 0 && c <= 1; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Buttons are pressed as a finger does, where they are drawn.
  vl::EventGenerator finger;
  if (size < 1) return 0;
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  vl::Colour colour = vl::colourFromHexString(text);
  if (!inUnitRange(colour.red()) || !inUnitRange(colour.green()) || !inUnitRange(colour.blue()) ||
      colour.alpha() != 1)
    std::abort();
  std::string code = vl::hexStringFromColour(colour);
  if (!isStoredForm(code)) std::abort();
  if (vl::hexStringFromColour(vl::colourFromHexString(code)) != code) std::abort();  // not stable once written

  vl::fuzz::FuzzDevice::shared();
  static vl::PKColorInfoView* view = new vl::PKColorInfoView(vl::Rect(0, 0, 66, 80));
  const vl::Colour before(0.2, 0.4, 0.6, 1);
  view->setColor(before);
  vl::TapGestureRecognizer tap;
  view->handleTapFrom(tap);
  vl::AlertView* entry = vl::Application::shared().frontmostAlert();
  if (!entry || entry->tag() != vl::PKColorInfoView::kHexEntryTag) std::abort();
  vl::TextField* field = entry->textFieldAtIndex(0);
  if (data[0] & 1) field->deleteBackward();  // the "#" the dialog starts with
  field->typeText(text);
  std::string typed = field->text();
  if (!finger.tapDialogButton(1)) std::abort();

  const std::string meant = meantCode(typed);
  if (!meant.empty()) {
    if (vl::hexStringFromColour(*view->color()) != meant) std::abort();
    if (view->hexColorLabel().text() != vl::hexStringFromColour(*view->color())) std::abort();
  } else {
    if (view->color() != before) std::abort();
    vl::AlertView* invalid = vl::Application::shared().frontmostAlert();
    if (!invalid || invalid->tag() != vl::PKColorInfoView::kInvalidCodeTag) std::abort();
    if (!finger.tapDialogButton(0)) std::abort();
    vl::AlertView* again = vl::Application::shared().frontmostAlert();
    if (!again || again->tag() != vl::PKColorInfoView::kHexEntryTag) std::abort();
    if (!finger.tapDialogButton(0)) std::abort();
  }
  if (!vl::Application::shared().visibleAlerts().empty()) std::abort();
  return 0;
}
