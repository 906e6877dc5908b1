#pragma once

namespace vl {

// What the pane's load-time initialiser does: sets the device flags and
// registers every page and cell class of the pane with the host, once.
void loadPane();

// Tests only: runs the initialiser again, for a new device profile.
void reloadPaneForTesting();

}  // namespace vl
