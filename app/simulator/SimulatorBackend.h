#pragma once
// What the simulator's web server asks of the session, always on the main
// thread: apply a user's event, describe the state, draw the screen.

#include <nlohmann/json.hpp>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/preview/Artwork.h"
#include "host/ui/Geometry.h"

namespace vl::app {

// One thing a user did on the page, already checked for shape.
struct SimulatorEvent {
  enum class Kind { Down, Move, Up, Cancel, Scroll, Text, Key, Back, Button, Device, Orientation, Preview, PreviewSize,
                    ScreenScale, Artwork, ArtworkFile };
  Kind kind = Kind::Down;
  Point point;       // Down, Move, Up, Scroll: in points of the window
  double dy = 0;     // Scroll: points the content moves up (the wheel's)
  std::string text;  // Text: what was typed; Key: Enter, Backspace or Escape; Device: its name;
                   // Orientation: portrait or landscape; Back: what went back ("Escape"), if said;
                   // Preview: the screen beside the device, lock or music;
                   // Artwork: a sample's name
  long index = -1;   // Button: the frontmost dialog's button
  Size size;         // PreviewSize: the room the page has for the preview, in the display's pixels
  double scale = 0;  // ScreenScale: the display's pixels a point at which the page shows the screen
  // ArtworkFile: a PNG the user picked, already read (off the main thread) and named as the file was.
  std::shared_ptr<const Artwork> artwork;
};

struct SimulatorReply {
  int status = 200;
  std::string message;  // why, when status is not 200
};

// A part of a frame, in pixels.
struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
};

// A picture of the screen as the page gets it, drawn once per change. Pages
// that show an earlier frame fetch only the parts changed since.
struct SimulatorFrame {
  std::uint64_t version = 0;   // the state's version when it was drawn
  std::uint64_t previous = 0;  // the frame `changed` is measured from; 0: none
  int width = 0, height = 0, stride = 0;
  std::vector<unsigned char> pixels;  // cairo's ARGB32
  std::vector<PixelRect> changed;
  double drawMillis = 0;
};

// What the session published: its state as JSON text (shared: a picture
// alone changes no state, and is sent without it), the version they make,
// and the picture. The notification log is apart from the state: it is the
// longest part and changes only when a post arrives, so a stream sends it
// only then (a JSON array; shared the same way).
struct SimulatorPublication {
  std::uint64_t version = 0;
  std::shared_ptr<const std::string> state;
  std::shared_ptr<const SimulatorFrame> frame;
  std::shared_ptr<const std::string> notifications;
  // The preview beside the device, numbered apart (`version`, `previous` and
  // `changed` count preview pictures): drawn again only when what it shows changed.
  std::shared_ptr<const SimulatorFrame> preview;
};

class SimulatorBackend {
 public:
  virtual ~SimulatorBackend() = default;
  virtual SimulatorReply apply(const SimulatorEvent& event) = 0;
  virtual nlohmann::json state() = 0;
  // Bumped whenever the picture or the state it describes changed.
  virtual std::uint64_t version() const = 0;
};

}  // namespace vl::app
