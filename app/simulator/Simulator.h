#pragma once
// The session behind the simulator page: a settings app on the wall clock,
// driven by pointer events handed to the same finger scripts and tests use
// (touches on the screen, the wheel as scrolling), and by typing. Everything
// here runs on the main thread.

#include <atomic>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/driver/RowCatalog.h"
#include "app/driver/Session.h"
#include "app/driver/SettingsFiles.h"
#include "app/preview/Artwork.h"
#include "app/preview/PreviewRenderer.h"
#include "app/simulator/RootWatch.h"
#include "app/simulator/SimulatorBackend.h"
#include "host/foundation/NotifyCenter.h"
#include "host/foundation/Value.h"
#include "host/ui/EventGenerator.h"

namespace vl::app {

class Simulator final : public SimulatorBackend {
 public:
  static constexpr const char* kDevices[] = {"iphone", "iphone6plus", "ipad"};

  // Shows `artwork` in the preview until the user chooses another.
  Simulator(Session::Options options, std::string deviceName, Artwork artwork = {});
  ~Simulator() override;

  // Opens the session on the first page.
  Status start();

  SimulatorReply apply(const SimulatorEvent& event) override;
  nlohmann::json state() override;
  std::uint64_t version() const override { return version_.load(); }

  // Called by the main loop between its turns: while delayed work is pending
  // or an event is fresh, the picture may change on its own; while something
  // moves on screen, a frame is drawn at the display's rate.
  void tick();
  // How long the main loop may wait before the next tick: till the next
  // frame's time while something moves, or till a preview due may be drawn.
  std::int64_t nextTickMicros() const;
  // A tick is due now (the preview is to be looked at): the main loop stops waiting.
  bool wantsTick() const;
  // Told of every change to the state or the picture, on the main thread.
  void setPublisher(std::function<void(SimulatorPublication)> publisher) { publisher_ = std::move(publisher); }
  // Draws the screen and describes the state; when either differs from what
  // was last published, bumps the version and publishes. A pointer move
  // skips describing (rows, files) so the picture follows the hand; the next
  // turn of the loop describes it.
  // The preview beside the device follows from `tick`, drawn again only when what it shows changed.
  void publish(bool describe = true);
  // The device profile a user switched to: the session must restart on it.
  const std::optional<std::string>& requestedDevice() const { return requestedDevice_; }
  // What a restart on another device carries over, as a property list:
  // "What happened", the notification log, the settings as first read
  // (against which the settings panel marks what changed) and the artwork
  // (a picture as its bytes).
  std::string carried() const;
  // Takes what the program before this one carried (after `start`), and
  // notes where the device changed. A failure says why it could not.
  Status carryOn(std::string_view bytes);
  // Looks at the pane's files in the device root and opens the pages they
  // changed again (`tick` does, now and then).
  void lookAtRoot();

 private:
  using Settings = SettingsFiles;

  void down(Point p);
  void up(Point p);
  // The pointer was taken away (the browser cancelled it): nothing acts as on a release.
  void cancelTouch();
  void turn(Orientation orientation);
  // Shows `artwork` in the preview from now on, said in "What happened".
  void showArtwork(Artwork artwork);
  SimulatorReply typeText(const std::string& text);
  SimulatorReply key(const std::string& name);
  // The side panel's dialog buttons, Enter, Escape and back: touches on the drawn parts.
  SimulatorReply pressDialogButton(long index);
  SimulatorReply back();
  // Taps the drawn part of that name, noting what it did as the pointer's touches are.
  bool touchPart(const std::string& name);

  // `publish` for the device's screen and the state.
  void publishScreen(bool describe);
  // Pixels a point the screen is drawn at: as the page shows it, no finer than the device's own.
  double screenScale() const;
  std::optional<double> screenShownAt_;  // as the page last said
  // The state without its version and the notification log, which are published apart.
  nlohmann::json describeState();
  nlohmann::json notesJson() const;
  void noteWhatHappened(std::size_t urlsBefore, const void* presentedBefore);
  void noteActivity(std::string note);
  void changed();
  // Opens again the pages the changed files show; a resource list or entry
  // list that no longer reads keeps the pages as they are and is said in the banner.
  void reloadChanged(RootWatch::Changes changes);

  Session::Options options_;
  std::string deviceName_;
  std::unique_ptr<Session> session_;
  EventGenerator finger_;
  bool fingerDown_ = false;
  std::size_t urlsBefore_ = 0;
  const void* presentedBefore_ = nullptr;  // compared, never followed

  std::atomic<std::uint64_t> version_{1};
  std::int64_t busyUntil_ = 0;
  std::int64_t publishedAt_ = 0;
  std::function<void(SimulatorPublication)> publisher_;
  std::shared_ptr<const SimulatorFrame> frame_;
  // The preview beside the device and what it was drawn from: the settings
  // files, the device held as it is, the screen chosen and its size. It is
  // drawn again when one of them changed: looked at on a post and just after
  // every event that may store (at most once a frame, never inside an event's
  // answer, which it would hold back), and on a still screen now and then. A
  // new picture goes out at once. `files`: the settings files as just read, if they were.
  void drawPreviewIfChanged(const Settings* files = nullptr);
  // `drawPreviewIfChanged`, and publishes a new picture at once.
  void lookAtPreview(const Settings* files = nullptr);
  bool previewUnpublished_ = false;
  // Pixels a point: the preview fits the room the page has for it.
  double previewScale() const;
  std::optional<Size> previewRoom_;
  bool previewDue_ = false;  // a post or an event came that the preview has not been looked at for
  std::optional<PreviewRenderer> previewRenderer_;  // keeps what it made of the artwork and masks
  ThemeMasks previewMasks_;                         // until the themes change
  std::int64_t previewDrawnAt_ = std::numeric_limits<std::int64_t>::min() / 2;  // never yet
  PreviewScreen previewScreen_ = PreviewScreen::Lock;
  Artwork artwork_;
  // The pane's setting rows, their keys and defaults, as the session found them at its start
  // and again after each reload of the pane's lists.
  std::vector<RowFacts> previewRows_;
  std::shared_ptr<const SimulatorFrame> preview_;
  struct PreviewDrawnFrom {
    Settings settings;
    Orientation orientation;
    PreviewScreen screen;
    double scale;
    bool operator==(const PreviewDrawnFrom&) const = default;
  };
  std::optional<PreviewDrawnFrom> previewDrawnFrom_;
  // Drawn again even with the files as they were: the themes (their masks), the artwork or the rows changed,
  // or nothing is drawn yet.
  bool previewStale_ = true;
  bool previewLook_ = true;  // a state was described since the last look: the settings may have changed
  std::vector<std::string> previewWarnings_;  // what the last drawing could not use
  std::shared_ptr<const std::string> described_;  // the state last described, without its version
  std::shared_ptr<const std::string> notesText_;  // the log last published
  bool notesDirty_ = true;  // a post arrived since
  bool describeSoon_ = false;
  NotifyCenter::ObserverId observer_ = 0, gapObserver_ = 0;
  // Logs a post (or a gap: posts that never reached this process) with what the files changed since the last.
  void note(std::string name);
  struct Note {
    std::string name;
    std::int64_t wallMicros;
    std::vector<std::string> changes;  // what the files hold now that they did not at the post before
  };
  // Failed saves since the last user action, worded as the command line words them.
  void collectSaveFailures();
  std::deque<Note> notes_;
  std::deque<std::string> activity_;
  Settings baseline_;
  Settings lastPosted_;  // the files as the last post left them
  std::string saveError_;
  std::string setAside_;
  std::optional<std::string> requestedDevice_;
  // What was typed since the last other input: one line of "What happened".
  std::string typed_;
  std::optional<RootWatch> rootWatch_;
  std::int64_t rootLookedAt_ = 0;
  // Changes seen but not yet reloaded: a dialog or a finger is on the page, or a list they need does not read.
  RootWatch::Changes unreloaded_;
  bool heldForTouch_ = false, heldForList_ = false;
  // Files that do not read as the pane needs them, by name -> why; shown in the banner until they do.
  std::map<std::string, std::string> reloadErrors_;
};

}  // namespace vl::app
