/*
 * Builds the host's shared table of painters once, on first use, and returns that same const table
 * to every caller.
 */
#include "host/render/Painters.h"

#include "host/render/StandardPainters.h"

namespace vl {

const Painters& Painters::standard() {
  static const Painters table = [] {
    Painters p;
    // Derived kinds before their bases: the first match draws.
    p.view<TableView>(painters::table)
        .view<PSTableCell>(painters::tableCell)
        .view<Label>(painters::label)
        .view<ImageView>(painters::imageView)
        .view<Button>(painters::button)
        .view<Switch>(painters::toggle)
        .view<Slider>(painters::slider)
        .view<TextField>(painters::textField)
        .view<Toolbar>(painters::toolbar);
    p.layer<GradientLayer>(painters::gradient);
    // The ViewController entry matches every controller, as its type test is settled at compile
    // time, so an entry added after it is never reached.
    p.screen<MailComposeViewController>(painters::mailComposer)
        .screen<ComposeViewController>(painters::postComposer)
        .screen<ViewController>(painters::presentedController);
    return p;
  }();
  return table;
}

}  // namespace vl
