#include "app/simulator/Simulator.h"

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <sstream>

#include "app/driver/ExitCodes.h"
#include "app/driver/JsonText.h"
#include "app/driver/RowCatalog.h"
#include "app/driver/RowReport.h"
#include "app/driver/SettingsChanges.h"
#include "app/driver/SettingsFiles.h"
#include "app/driver/StoredSettings.h"
#include "app/device/DeviceRoot.h"
#include "app/preview/Preview.h"
#include "app/simulator/FrameDiff.h"
#include "app/simulator/PageReload.h"
#include "host/foundation/Clock.h"
#include "host/foundation/FileSystem.h"
#include "host/foundation/PlistCodec.h"
#include "host/foundation/PlistFile.h"
#include "host/foundation/PlistName.h"
#include "host/foundation/RunLoop.h"
#include "host/prefs/PSRootController.h"
#include "host/prefs/PSTableCell.h"
#include "host/prefs/TableView.h"
#include "host/render/DialogGeometry.h"
#include "host/render/Renderer.h"
#include "host/render/ScreenRenderer.h"
#include "host/ui/Application.h"
#include "host/ui/Motion.h"
#include "host/ui/Screen.h"
#include "host/ui/ScreenParts.h"
#include "host/ui/TouchLog.h"

namespace vl::app {

namespace {

// How long after an event the picture keeps being offered anew: covers work
// that finishes off the run loop (the colour map's images) and fades.
constexpr std::int64_t kFollowMicros = 1'500'000;
constexpr std::size_t kMaxNotes = 200, kMaxActivity = 50;
// While the picture may change on its own, it is looked at this often.
constexpr std::int64_t kFollowEveryMicros = 33'000;
// Otherwise now and then: the settings file may change with no notification (an editor, a copy).
constexpr std::int64_t kIdleLookMicros = 1'000'000;
// The pane's files in the device root are looked at this often, for a pane author's edits.
constexpr std::int64_t kRootLookMicros = 500'000;
// How an entry list is named where it could share a resource list's name ("VeluminePrefs.plist").
constexpr std::string_view kEntryList = "the entry list ";
// While something moves, frames at the display's rate (60 a second), and one past the motion's end.
constexpr std::int64_t kFrameMicros = 16'667;
// How long the main loop waits between ticks when nothing moves.
constexpr std::int64_t kTickMicros = 16'000;
// The preview is drawn at the size its panel shows it (the page says how
// much room it has), never past the device's own pixels: at those (up to
// 1242 x 2208) a redraw, its encoding and its decoding in the page would each
// take frames. Until the page says, one pixel a point.
constexpr double kPreviewScale = 1, kLeastPreviewScale = 0.25;
// The screen is drawn at the scale the page shows it at (the page says, in
// the display's pixels a point), never past the device's own pixels: at
// those a browser that shows it at points throws most of them away, after
// each was drawn, compared, encoded and decoded. Until the page says, at the
// device's own. No coarser than this, whatever a page says.
constexpr double kLeastScreenScale = 0.5;

bool moving(std::int64_t now) { return now < Motion::busyUntil() + kFrameMicros; }

SimulatorReply refused(int status, std::string message) { return {status, std::move(message)}; }

// A drawn picture as the page gets it, with its parts changed since `before` when it has the same size.
std::shared_ptr<SimulatorFrame> frameOf(cairo_surface_t* surface, const SimulatorFrame* before, std::uint64_t version) {
  cairo_surface_flush(surface);
  auto frame = std::make_shared<SimulatorFrame>();
  frame->version = version;
  frame->width = cairo_image_surface_get_width(surface);
  frame->height = cairo_image_surface_get_height(surface);
  frame->stride = cairo_image_surface_get_stride(surface);
  const unsigned char* pixels = cairo_image_surface_get_data(surface);
  frame->pixels.assign(pixels, pixels + static_cast<std::size_t>(frame->stride) * static_cast<std::size_t>(frame->height));
  if (before && before->width == frame->width && before->height == frame->height && before->stride == frame->stride) {
    frame->previous = before->version;
    frame->changed = changedRects(before->pixels.data(), pixels, frame->width, frame->height, frame->stride);
  }
  return frame;
}

// Gives the last controller in the chain of presented ones, or null when nothing is presented or
// there is no window. The chain starts at the stack's top page if that page presents something,
// otherwise at the root.
ViewController* topPresented() {
  Window* w = Application::shared().keyWindow();
  ViewController* c = w ? w->rootViewController() : nullptr;
  ViewController* top = nullptr;
  // Pages push on the stack and may present too: look from the stack's top.
  if (auto* nav = dynamic_cast<NavigationController*>(c))
    if (ViewController* page = nav->topViewController(); page && page->presentedViewController()) c = page;
  for (ViewController* p = c ? c->presentedViewController() : nullptr; p; p = p->presentedViewController()) top = p;
  return top;
}

}  // namespace

Simulator::Simulator(Session::Options options, std::string deviceName, Artwork artwork)
    : options_(std::move(options)), deviceName_(std::move(deviceName)), artwork_(std::move(artwork)) {
  options_.manualClock = false;
}

Simulator::~Simulator() {
  Application::shared().setDrawsMotion(false);
  ScreenRenderer::takePicturesAt(std::nullopt);
  if (observer_) NotifyCenter::darwin().removeObserver(observer_);
  if (gapObserver_) NotifyCenter::darwin().removeObserver(gapObserver_);
}

Status Simulator::start() {
  Application::shared().setDrawsMotion(true);
  VL_TRY_ASSIGN(session_, asFailure(Session::open(options_)));
  // Found once, before the first page is shown: finding them walks the pages.
  previewRows_ = RowCatalog(*session_).settingRows();
  session_->openRoot();
  rootWatch_.emplace(session_->bundle().bundlePath, FileSystem::real(BundleLoader::kEntriesFolder),
                     FileSystem::real(DeviceRoot::kThemesFolder));
  rootLookedAt_ = RunLoop::main().now();
  baseline_ = readSettingsFiles();
  lastPosted_ = baseline_;
  observer_ = NotifyCenter::darwin().addObserver("", [this](const std::string& name) { note(name); });
  gapObserver_ = NotifyCenter::darwin().addGapObserver(
      [this](std::uint64_t missed) { note("missed " + std::to_string(missed) + " notifications"); });
  return {};
}

void Simulator::note(std::string name) {
  Settings now = readSettingsFiles();
  notes_.push_front({std::move(name), Clock::current().wallMicros(), settingsChanges(lastPosted_, now)});
  lastPosted_ = std::move(now);
  if (notes_.size() > kMaxNotes) notes_.pop_back();
  notesDirty_ = true;
  // A post from elsewhere shows in the preview at once, as on the screen;
  // posts closer together than a frame wait for the tick.
  previewDue_ = true;
  if (RunLoop::main().now() - previewDrawnAt_ >= kFrameMicros) lookAtPreview(&lastPosted_);
  changed();
}

// Each call moves the end of the busy time on, so a run of events is followed until 1.5 seconds
// after the last.
void Simulator::changed() {
  busyUntil_ = RunLoop::main().now() + kFollowMicros;
}

void Simulator::tick() {
  collectSaveFailures();  // delayed work saves too
  const std::int64_t now = RunLoop::main().now();
  if (now - rootLookedAt_ >= kRootLookMicros) {
    rootLookedAt_ = now;
    lookAtRoot();
  }
  if (wantsTick()) lookAtPreview();
  if (moving(now)) {
    // The picture alone: the state is described once the motion is over. A
    // stream that has not sent the last frame yet sends only the newest.
    if (now - publishedAt_ >= kFrameMicros - 1'000) publish(false);
    return;
  }
  const bool busy = RunLoop::main().pendingCount() > 0 || now < busyUntil_ || describeSoon_;
  if (now - publishedAt_ >= (busy ? kFollowEveryMicros : kIdleLookMicros)) publish();
  // A described state may come from settings changed with no post (an
  // editor): reading the files to tell waits for a still screen.
  if (previewLook_ && !fingerDown_) lookAtPreview();
}

bool Simulator::wantsTick() const {
  return (previewStale_ || previewDue_) && RunLoop::main().now() - previewDrawnAt_ >= kFrameMicros;
}

std::int64_t Simulator::nextTickMicros() const {
  const std::int64_t now = RunLoop::main().now();
  std::int64_t wait = moving(now) ? std::clamp<std::int64_t>(publishedAt_ + kFrameMicros - now, 1'000, kFrameMicros)
                                  : kTickMicros;
  // A preview held back to one a frame is drawn when its frame has passed.
  if (previewStale_ || previewDue_) wait = std::clamp<std::int64_t>(previewDrawnAt_ + kFrameMicros - now, 0, wait);
  return wait;
}

void Simulator::publish(bool describe) {
  publishScreen(describe);
  // A described state may come from changed settings: the next quiet tick looks (`tick`).
  previewLook_ = previewLook_ || describe;
}

void Simulator::publishScreen(bool describe) {
  // How long drawing took is only reported (the page's timings), so it is measured on the steady clock.
  using Steady = std::chrono::steady_clock;
  publishedAt_ = RunLoop::main().now();
  const auto drawStart = Steady::now();
  Canvas picture = ScreenRenderer().render(screenScale());
  cairo_surface_t* surface = cairo_get_target(picture.cairo());
  cairo_surface_flush(surface);
  const unsigned char* pixels = cairo_image_surface_get_data(surface);
  const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const std::size_t bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
  const bool sameSize = frame_ && frame_->width == width && frame_->height == height && frame_->stride == stride;
  const bool samePicture = sameSize && std::memcmp(frame_->pixels.data(), pixels, bytes) == 0;

  if (describe || !described_) {
    auto text = std::make_shared<const std::string>(jsonText(describeState()));
    describeSoon_ = false;
    const bool sameState = described_ && *described_ == *text;
    // The log is written out again only when a post arrived: it is most of a long session's state.
    const bool newNotes = notesDirty_ || !notesText_;
    if (newNotes) {
      notesText_ = std::make_shared<const std::string>(jsonText(notesJson()));
      notesDirty_ = false;
    }
    if (samePicture && sameState && !newNotes && !previewUnpublished_) return;
    if (!sameState) described_ = std::move(text);
  } else {
    describeSoon_ = true;
    if (samePicture && !previewUnpublished_) return;
  }
  previewUnpublished_ = false;
  ++version_;
  if (!samePicture) {
    // Pages fetch and encode from this copy on their own threads; the main thread only draws and compares.
    auto frame = frameOf(surface, frame_.get(), version_);
    frame->drawMillis = std::chrono::duration<double, std::milli>(Steady::now() - drawStart).count();
    frame_ = std::move(frame);
  }
  if (publisher_) publisher_({version_.load(), described_, frame_, notesText_, preview_});
}

void Simulator::lookAtPreview(const Settings* files) {
  drawPreviewIfChanged(files);
  if (!previewUnpublished_) return;
  previewUnpublished_ = false;
  ++version_;
  if (publisher_) publisher_({version_.load(), described_, frame_, notesText_, preview_});
}

double Simulator::screenScale() const {
  const double device = Screen::scale();
  return screenShownAt_ ? std::min(device, std::max(kLeastScreenScale, *screenShownAt_)) : device;
}

double Simulator::previewScale() const {
  if (!previewRoom_) return kPreviewScale;
  const Size screen = Screen::bounds().size;
  const double fit = std::min(previewRoom_->width / screen.width, previewRoom_->height / screen.height);
  return std::clamp(fit, kLeastPreviewScale, Screen::scale());
}

void Simulator::drawPreviewIfChanged(const Settings* files) {
  previewLook_ = previewDue_ = false;
  PreviewDrawnFrom from{files ? *files : readSettingsFiles(), Device::orientation(), previewScreen_, previewScale()};
  if (!previewStale_ && previewDrawnFrom_ == from) return;
  previewStale_ = false;
  previewDrawnAt_ = RunLoop::main().now();
  using Steady = std::chrono::steady_clock;
  const auto drawStart = Steady::now();
  // An unreadable settings file or mask: drawn without it, as the pages are, and said beside the preview.
  std::vector<std::string> warnings;
  Result<Canvas> picture = [&]() -> Result<Canvas> {
    VL_TRY_ASSIGN(PreviewRenderer::Inputs in, Preview::inputs(previewRows_, artwork_, &warnings, &previewMasks_));
    if (previewRenderer_)
      previewRenderer_->update(std::move(in));
    else
      previewRenderer_.emplace(std::move(in));
    return previewRenderer_->render(previewScreen_, Screen::bounds().size, from.scale);
  }();
  previewDrawnFrom_ = std::move(from);
  if (!picture.ok()) warnings.push_back("the preview is not drawn again: " + picture.reason());
  if (warnings != previewWarnings_) {
    previewWarnings_ = std::move(warnings);
    describeSoon_ = true;
  }
  if (!picture.ok()) return;  // the last preview stays
  auto frame = frameOf(cairo_get_target(picture->cairo()), preview_.get(), preview_ ? preview_->version + 1 : 1);
  if (preview_ && frame->previous && frame->changed.empty()) return;
  frame->drawMillis = std::chrono::duration<double, std::milli>(Steady::now() - drawStart).count();
  preview_ = std::move(frame);
  previewUnpublished_ = true;
}

// Taking empties the session's lists; when several failures wait, the last one is the one shown.
void Simulator::collectSaveFailures() {
  for (const auto& failure : session_->takeWriteFailures()) saveError_ = couldNotSave(failure).reason;
  for (const auto& kept : session_->takeSetAsides()) setAside_ = setAsideWarning(kept);
}

SimulatorReply Simulator::apply(const SimulatorEvent& event) {
  SimulatorReply reply;
  // A new action starts with no failure shown; one it causes shows at once.
  // The page saying how it shows the screen and the preview (a resized window) is no action.
  const bool fromPage = event.kind == SimulatorEvent::Kind::PreviewSize || event.kind == SimulatorEvent::Kind::ScreenScale;
  if (event.kind != SimulatorEvent::Kind::Move && event.kind != SimulatorEvent::Kind::Up &&
      event.kind != SimulatorEvent::Kind::Cancel && !fromPage) {
    saveError_.clear();
    setAside_.clear();
  }
  if (event.kind != SimulatorEvent::Kind::Text && !fromPage) typed_.clear();
  switch (event.kind) {
    case SimulatorEvent::Kind::Down: down(event.point); break;
    case SimulatorEvent::Kind::Move: finger_.touchMove(event.point); break;
    case SimulatorEvent::Kind::Up: up(event.point); break;
    case SimulatorEvent::Kind::Cancel: cancelTouch(); break;
    case SimulatorEvent::Kind::Scroll: finger_.scrollOnScreen(event.point, event.dy); break;
    case SimulatorEvent::Kind::Text: reply = typeText(event.text); break;
    case SimulatorEvent::Kind::Key: reply = key(event.text); break;
    case SimulatorEvent::Kind::Back:
      // The page's Back button, Escape and Alt+Left all go back: which one is said.
      noteActivity(event.text.empty() ? "Pressed Back" : "Pressed " + event.text);
      reply = back();
      break;
    case SimulatorEvent::Kind::Button: reply = pressDialogButton(event.index); break;
    case SimulatorEvent::Kind::Device:
      if (std::find(std::begin(kDevices), std::end(kDevices), event.text) == std::end(kDevices))
        return refused(400, "unknown device \"" + event.text + "\"; choose iphone, iphone6plus or ipad");
      requestedDevice_ = event.text;
      break;
    case SimulatorEvent::Kind::Orientation: turn(*orientationNamed(event.text)); break;
    case SimulatorEvent::Kind::PreviewSize: previewRoom_ = event.size; break;
    case SimulatorEvent::Kind::ScreenScale:
      screenShownAt_ = event.scale;
      // What leaves the screen is drawn into it at that scale: a picture of the device's own pixels would be
      // shrunk again in every frame of its motion.
      ScreenRenderer::takePicturesAt(screenScale());
      break;
    case SimulatorEvent::Kind::Preview: {
      const PreviewScreen screen = *Preview::screenNamed(event.text);
      if (screen != previewScreen_) noteActivity(screen == PreviewScreen::Lock ? "Previewed the lock screen" : "Previewed the music app");
      previewScreen_ = screen;
      break;
    }
    case SimulatorEvent::Kind::Artwork: {
      if (artwork_.isSample() && artwork_.name() == event.text) break;
      Artwork sample;
      if (Status chosen = sample.choose(event.text); !chosen.ok()) return refused(400, chosen.reason());
      showArtwork(std::move(sample));
      break;
    }
    case SimulatorEvent::Kind::ArtworkFile: showArtwork(*event.artwork); break;
  }
  collectSaveFailures();
  changed();
  publish(event.kind != SimulatorEvent::Kind::Move);
  // What the event stored reaches the preview just after this answer (its
  // post arrives then, and the main loop looks in any case), so the screen's
  // picture is on its way first and never waits for the preview's.
  if (event.kind != SimulatorEvent::Kind::Move && event.kind != SimulatorEvent::Kind::Down &&
      event.kind != SimulatorEvent::Kind::Scroll)
    previewDue_ = true;
  return reply;
}

// Does nothing when no finger is down, so callers need not check. The touch log is emptied so that
// notes of a cancelled touch do not turn up under the next one.
void Simulator::cancelTouch() {
  if (!fingerDown_) return;
  fingerDown_ = false;
  finger_.touchCancel();
  TouchLog::shared().take();
}

void Simulator::down(Point p) {
  // A finger still down from a lost pointer is taken away first: lifting it would act where it was.
  cancelTouch();
  TouchLog::shared().take();
  // Remembered until up(), which compares against them to tell what the whole touch brought about.
  urlsBefore_ = Application::shared().openedURLs().size();
  presentedBefore_ = topPresented();
  // False when nothing took the touch; the matching up() is then ignored.
  fingerDown_ = finger_.touchDownOnScreen(p);
}

void Simulator::turn(Orientation orientation) {
  // A finger cannot stay down through a turn: what it touched moves under it.
  cancelTouch();
  noteActivity(session_->setOrientation(orientation));
}

void Simulator::showArtwork(Artwork artwork) {
  artwork_ = std::move(artwork);
  noteActivity("Chose the artwork " + artwork_.name());
  previewStale_ = true;
}

void Simulator::noteActivity(std::string note) {
  activity_.push_front(std::move(note));
  while (activity_.size() > kMaxActivity) activity_.pop_back();
}

void Simulator::up(Point p) {
  if (!fingerDown_) return;
  fingerDown_ = false;
  // The finger may lift away from its last reported place, so it is moved there first.
  finger_.touchMove(p);
  finger_.touchUp();
  for (std::string& note : TouchLog::shared().take()) activity_.push_front(std::move(note));
  noteWhatHappened(urlsBefore_, presentedBefore_);
}

// `presentedBefore` is only compared as an address and never followed, so the controller may be
// gone by now. With two links opened before and three after, just index 2 is logged. The trimming
// also covers the touch notes that both callers push beforehand.
void Simulator::noteWhatHappened(std::size_t urlsBefore, const void* presentedBefore) {
  Application& app = Application::shared();
  for (std::size_t i = urlsBefore; i < app.openedURLs().size(); ++i)
    activity_.push_front("Opened link " + app.openedURLs()[i]);
  if (ViewController* shown = topPresented(); shown && shown != presentedBefore) {
    std::string summary = shown->summary();
    activity_.push_front("Presented " + std::string(shown->className()) + (summary.empty() ? "" : ": " + summary));
  }
  while (activity_.size() > kMaxActivity) activity_.pop_back();
}

SimulatorReply Simulator::typeText(const std::string& text) {
  AlertView* dialog = Application::shared().frontmostAlert();
  TextField* field = dialog ? dialog->textFieldAtIndex(0) : nullptr;
  if (!field) return refused(409, "no dialog with a text field is shown");
  if (!field->typeText(text)) {
    typed_.clear();
    noteActivity("Typed " + text + ": refused");
    return refused(409, "the field refused \"" + text + "\"");
  }
  // Keys typed one after another make one line, as a word typed does.
  if (!typed_.empty() && !activity_.empty() && activity_.front().starts_with("Typed " + typed_ + ": ")) activity_.pop_front();
  typed_ += text;
  noteActivity("Typed " + typed_ + ": \"" + field->text() + "\"");
  return {};
}

SimulatorReply Simulator::key(const std::string& name) {
  AlertView* dialog = Application::shared().frontmostAlert();
  if (!dialog) return refused(409, "no dialog is shown");
  if (name == "Backspace") {
    TextField* field = dialog->textFieldAtIndex(0);
    noteActivity(field && field->deleteBackward() ? "Deleted: \"" + field->text() + "\"" : "Deleted nothing");
    return {};
  }
  noteActivity("Pressed " + name);
  long count = static_cast<long>(dialog->buttonTitles().size());
  if (name == "Escape") return dialog->cancelButtonIndex() >= 0 ? pressDialogButton(dialog->cancelButtonIndex()) : SimulatorReply{};
  // Enter: the first button that is not the cancel button.
  for (long i = 0; i < count; ++i)
    if (i != dialog->cancelButtonIndex()) return pressDialogButton(i);
  return count > 0 ? pressDialogButton(0) : SimulatorReply{};
}

// Presses by touching the drawn button, not by calling the dialog, so a button that cannot be
// reached is refused. The title is copied because the message below needs it after the touch.
SimulatorReply Simulator::pressDialogButton(long index) {
  AlertView* dialog = Application::shared().frontmostAlert();
  if (!dialog) return refused(409, "no dialog is shown");
  if (index < 0 || index >= static_cast<long>(dialog->buttonTitles().size()))
    return refused(400, "the dialog has no button " + std::to_string(index));
  const std::string title = dialog->buttonTitles()[static_cast<std::size_t>(index)];
  if (!touchPart(ScreenPart::button(title)))
    return refused(409, "the dialog's button \"" + title + "\" is not where a finger can reach it");
  return {};
}

SimulatorReply Simulator::back() {
  if (Application::shared().frontmostAlert()) return refused(409, "a dialog is shown: answer it first");
  if (session_->navigation().viewControllers().size() < 2) return refused(409, "this is the first page");
  if (!touchPart(ScreenPart::kBack)) return refused(409, "no way back is drawn");
  return {};
}

// Touches a named part and logs the outcome as down() and up() do together. The values from before
// are locals here, since the touch begins and ends within this call.
bool Simulator::touchPart(const std::string& name) {
  // The pointer's finger is the one that touches: one still down is taken away first.
  cancelTouch();
  TouchLog::shared().take();
  const std::size_t urlsBefore = Application::shared().openedURLs().size();
  const void* presentedBefore = topPresented();
  const bool touched = finger_.tapPart(name);
  for (std::string& note : TouchLog::shared().take()) activity_.push_front(std::move(note));
  noteWhatHappened(urlsBefore, presentedBefore);
  return touched;
}

// Described afresh, not taken from the last published text. Version and log are added here because
// publish() sends them apart from the state.
nlohmann::json Simulator::state() {
  nlohmann::json j = describeState();
  j["version"] = version_.load();
  j["notifications"] = notesJson();
  return j;
}

nlohmann::json Simulator::notesJson() const {
  nlohmann::json notes = nlohmann::json::array();
  for (const Note& n : notes_)
    notes.push_back({{"name", n.name}, {"time", n.wallMicros / 1000}, {"changes", n.changes}});
  return notes;
}

nlohmann::json Simulator::describeState() {
  using nlohmann::json;
  json j;
  j["device"] = deviceName_;
  j["devices"] = json::array();
  for (const char* d : kDevices) j["devices"].push_back(d);
  Rect screen = Screen::bounds();
  // The scale the picture is drawn at, which pixels of the page's canvas are read at, and the device's own.
  j["screen"] = {{"width", screen.width()},
                 {"height", screen.height()},
                 {"scale", screenScale()},
                 {"deviceScale", Screen::scale()}};
  j["orientation"] = orientationName(Device::orientation());
  j["preview"] = previewScreen_ == PreviewScreen::Lock ? "lock" : "music";
  j["previewWarnings"] = previewWarnings_;
  j["artworks"] = Artwork::sampleNames();
  j["artwork"] = {{"name", artwork_.name()}, {"sample", artwork_.isSample()}};
  PSListController* page = session_->top();
  j["page"] = "";
  j["rows"] = json::array();
  if (page) {
    Renderer::prepare(page->view());
    PageReport report = PageReport::of(*page);
    j["page"] = report.page;
    for (const RowReport& r : report.rows) {
      json row{{"id", r.id}, {"label", r.label}, {"cell", r.cell}, {"value", r.hasValue ? shownValue(r) : ""}};
      // Where the row is drawn, so a script can point at it.
      PSSpecifier* shownRow = page->specifierForID(r.id);
      if (PSTableCell* cell = shownRow ? page->table().cellForRow(shownRow) : nullptr; cell && cell->rootView() == page->view().rootView()) {
        Point o = cell->convertPoint({0, 0}, &page->view());
        Point screenOrigin{o.x + page->view().frame().x(), o.y + ScreenRenderer::contentTop()};
        row["frame"] = {screenOrigin.x, screenOrigin.y, cell->bounds().width(), cell->bounds().height()};
      }
      j["rows"].push_back(row);
    }
  }
  j["title"] = page ? page->navigationItem().title() : "";
  j["canGoBack"] = session_->navigation().viewControllers().size() > 1;
  // Delayed work, or something still moving on screen: the picture is not the settled one yet.
  j["pending"] = RunLoop::main().pendingCount() > 0 || moving(RunLoop::main().now());
  if (AlertView* dialog = Application::shared().frontmostAlert()) {
    json d{{"title", dialog->title()}, {"message", dialog->message()}, {"buttons", json::array()}};
    DialogGeometry geometry(*dialog);
    for (const auto& b : geometry.buttons()) {
      const Rect& f = b.frame;
      d["buttons"].push_back({{"index", b.index},
                              {"title", dialog->buttonTitles()[static_cast<std::size_t>(b.index)]},
                              {"frame", {f.x(), f.y(), f.width(), f.height()}}});
    }
    if (TextField* field = dialog->textFieldAtIndex(0)) d["field"] = field->text();
    j["dialog"] = d;
  } else {
    j["dialog"] = nullptr;
  }
  ViewController* shown = topPresented();
  j["presented"] = shown ? std::string(shown->className()) : "";
  j["settings"] = json::array();
  std::vector<std::string> unreadable;
  const Settings settings = readSettingsFiles(&unreadable);
  // The pane reads such a file as empty: the panel says why it shows nothing stored.
  j["unreadableSettings"] = unreadable;
  for (const auto& [domain, entries] : settings) {
    auto base = baseline_.find(domain);
    for (const auto& [key, value] : entries) {
      bool same = false;
      if (base != baseline_.end())
        if (auto it = base->second.find(key); it != base->second.end()) same = it->second == value;
      j["settings"].push_back({{"domain", domain}, {"key", key}, {"value", value.describe()}, {"changed", !same}});
    }
  }
  j["saveError"] = saveError_;
  // Pane files a reload could not take: the pages stay as they were.
  j["reloadErrors"] = json::array();
  for (const auto& [name, why] : reloadErrors_) j["reloadErrors"].push_back("cannot reload " + name + ": " + why);
  // A file a write kept aside, said in the banner as the command line says it.
  j["setAside"] = setAside_;
  j["activity"] = activity_;
  return j;
}

std::string Simulator::carried() const {
  Array activity(activity_.begin(), activity_.end());
  Array notes;
  for (const Note& n : notes_) {
    Array changes(n.changes.begin(), n.changes.end());
    notes.emplace_back(Dictionary{{"name", n.name}, {"time", Value(static_cast<long long>(n.wallMicros))},
                                  {"changes", std::move(changes)}});
  }
  Dictionary baseline(baseline_.begin(), baseline_.end());
  Dictionary carry{{"activity", std::move(activity)}, {"notes", std::move(notes)}, {"baseline", std::move(baseline)},
                   {"artwork", artwork_.name()}};
  if (const auto& bytes = artwork_.bytes()) carry["artworkBytes"] = Value(Data(bytes->begin(), bytes->end()));
  const auto readable = [](const std::optional<std::string>& bytes) { return bytes && bytes->size() <= PlistCodec::kMaxBytes; };
  if (auto bytes = PlistCodec::encode(carry); readable(bytes)) return *bytes;
  // More than the next program reads: the picture stays behind (that program says so).
  if (carry.erase("artworkBytes"))
    if (auto bytes = PlistCodec::encode(carry); readable(bytes)) return *bytes;
  // Settings no property list can hold (they were read, so this is rare): the marks start again.
  carry.erase("baseline");
  return PlistCodec::encode(carry).value_or(std::string());
}

Status Simulator::carryOn(std::string_view bytes) {
  VL_TRY_ASSIGN(const Value carried, PlistCodec::decode(bytes));
  const Dictionary* carry = carried.asDictionary();
  if (!carry) return Failure{"what the simulator carried over is not a dictionary"};
  const auto field = [&](const char* key) -> const Value* {
    auto it = carry->find(key);
    return it == carry->end() ? nullptr : &it->second;
  };
  if (const Value* v = field("baseline"); v && v->asDictionary()) {
    baseline_.clear();
    for (const auto& [domain, entries] : *v->asDictionary())
      if (const Dictionary* d = entries.asDictionary()) baseline_[domain] = *d;
  }
  if (const Value* v = field("notes"); v && v->asArray()) {
    notes_.clear();
    for (const Value& item : *v->asArray()) {
      const Dictionary* d = item.asDictionary();
      if (!d || !d->count("name") || !d->at("name").asString()) continue;
      Note n{*d->at("name").asString(), d->count("time") ? d->at("time").integerValue() : 0, {}};
      if (auto c = d->find("changes"); c != d->end() && c->second.asArray())
        for (const Value& line : *c->second.asArray())
          if (const std::string* text = line.asString()) n.changes.push_back(*text);
      notes_.push_back(std::move(n));
      if (notes_.size() >= kMaxNotes) break;
    }
    notesDirty_ = true;
  }
  std::deque<std::string> activity;
  if (const Value* v = field("activity"); v && v->asArray())
    for (const Value& line : *v->asArray())
      if (const std::string* text = line.asString(); text && activity.size() < kMaxActivity) activity.push_back(*text);
  activity_ = std::move(activity);
  if (const Value* v = field("artwork"); v && v->asString()) {
    // A sample by its name, a picture by its bytes (its file is never opened again).
    const Value* bytes = field("artworkBytes");
    const auto& samples = Artwork::sampleNames();
    Status chosen = bytes && bytes->asData()
                        ? artwork_.choose(*v->asString(), std::make_shared<const std::string>(
                                                              bytes->asData()->begin(), bytes->asData()->end()))
                    : std::find(samples.begin(), samples.end(), *v->asString()) != samples.end()
                        ? artwork_.choose(*v->asString())
                        : Status(Failure{"no picture came with it"});
    if (!chosen.ok()) noteActivity("The artwork is " + artwork_.name() + " again: " + chosen.reason());
  }
  const Rect screen = Screen::bounds();
  std::ostringstream note;
  note << "Changed the device to the " << deviceName_ << " (" << orientationName(Device::orientation()) << ", "
       << screen.width() << " x " << screen.height() << ")";
  noteActivity(note.str());
  changed();
  return {};
}

void Simulator::lookAtRoot() {
  if (!rootWatch_) return;
  RootWatch::Changes seen = rootWatch_->look();
  // Changes held back are tried again: the touch may be over, the page a broken list keeps may have been left.
  const bool news = seen.any() || heldForTouch_ || heldForList_;
  const auto add = [](std::vector<std::string>& to, std::vector<std::string>& from) {
    for (std::string& name : from)
      if (std::find(to.begin(), to.end(), name) == to.end()) to.push_back(std::move(name));
  };
  add(unreloaded_.lists, seen.lists);
  add(unreloaded_.pictures, seen.pictures);
  add(unreloaded_.entries, seen.entries);
  unreloaded_.themes = unreloaded_.themes || seen.themes;
  if (seen.themes) {
    previewMasks_.forget();  // a theme's mask may have changed
    previewStale_ = true;
  }
  if (!news || !unreloaded_.any()) return;
  // A page opened again under a dialog or a finger would leave them acting on a page that has gone.
  heldForTouch_ = fingerDown_ || Application::shared().frontmostAlert() || topPresented();
  if (!heldForTouch_) reloadChanged(std::exchange(unreloaded_, {}));
}

void Simulator::reloadChanged(RootWatch::Changes changes) {
  const std::map<std::string, std::string> errorsBefore = reloadErrors_;
  heldForList_ = false;
  NavigationController& navigation = session_->navigation();
  const auto& stack = navigation.viewControllers();
  // Where on the stack a page shows the list, lowest first.
  const auto depthOf = [&](std::string_view list) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < stack.size(); ++i)
      if (auto* page = dynamic_cast<PSListController*>(stack[i].get()); page && Session::listNameOf(*page) == list)
        return i;
    return std::nullopt;
  };
  std::optional<std::size_t> from;
  const auto reloadFrom = [&](std::size_t depth) { from = std::min(from.value_or(depth), depth); };
  std::vector<std::string> reloaded;
  bool rowsRead = false;  // a list or the entry list read anew: keys and defaults may have changed

  for (const std::string& name : changes.lists) {
    const std::optional<std::size_t> depth = depthOf(plistStem(name));
    Result<Dictionary> list = PlistFile::read(session_->bundle().bundlePath + "/" + name);
    if (!list.ok()) {
      reloadErrors_[name] = list.reason();
      continue;
    }
    // A page opened while its list did not read shows no list: from the first page, then.
    const bool wasUnreadable = reloadErrors_.erase(name) > 0;
    rowsRead = true;
    if (depth || wasUnreadable) {
      reloadFrom(depth.value_or(0));
      reloaded.push_back(name);
    }
  }
  for (const std::string& name : changes.entries) {
    // Only the pane's own entry list matters here; others name other bundles. It may share a resource list's name.
    const std::string own = session_->bundle().entry.file, said = std::string(kEntryList) + name;
    if (own.substr(own.rfind('/') + 1) != name && !reloadErrors_.count(said)) continue;
    Result<Dictionary> entry = PlistFile::read(FileSystem::real(BundleLoader::kEntriesFolder) + "/" + name);
    Status reread = entry.ok() ? session_->reloadEntry() : Status(entry.failure());
    if (!reread.ok()) {
      // The first page opens with the entry as it was.
      reloadErrors_[said] = reread.reason();
      continue;
    }
    reloadErrors_.erase(said);
    rowsRead = true;
    reloadFrom(0);
    reloaded.push_back(said);
  }
  // The preview's rows found again, from pages made aside (the user stays where they are), once
  // every list reads: until then it keeps the rows of the lists as they last read.
  if (rowsRead && reloadErrors_.empty()) {
    previewRows_ = RowCatalog(*session_).settingRows(Session::Walk::Aside);
    previewStale_ = true;
  }
  // Pictures and themes are read as pages are made; the first page shows most of them.
  for (const std::string& name : changes.pictures) {
    reloadFrom(0);
    reloaded.push_back(name);
  }
  if (changes.themes) {
    reloadFrom(0);
    reloaded.push_back("the themes");
  }
  // The lowest page showing a list that does not read (now or since an earlier look) stays as it is:
  // reopening below it would lose it, so that waits until the list reads again.
  std::optional<std::size_t> keep;
  for (const auto& [name, why] : reloadErrors_)
    if (!name.starts_with(kEntryList))
      if (const std::optional<std::size_t> depth = depthOf(plistStem(name)))
        keep = std::min(keep.value_or(*depth), *depth);
  if (from && keep && *from <= *keep) {
    unreloaded_ = std::move(changes);
    std::erase_if(unreloaded_.lists, [&](const std::string& n) { return reloadErrors_.count(n) > 0; });
    std::erase_if(unreloaded_.entries, [&](const std::string& n) { return reloadErrors_.count(std::string(kEntryList) + n) > 0; });
    heldForList_ = true;
  }
  if (!from || heldForList_) {
    if (reloadErrors_ != errorsBefore) changed();  // the banner says so
    return;
  }
  const std::string topBefore = session_->top() ? session_->top()->title() : std::string();
  const std::size_t before = stack.size();
  const std::size_t now = reopenPages(navigation, *from, [this]() -> PSListController& { return session_->openRoot(); });
  for (const std::string& name : reloaded) noteActivity("Reloaded " + name);
  if (now < before)
    noteActivity("No row leads to " + topBefore + " any more: back on " + (session_->top() ? session_->top()->title() : ""));
  changed();
}

}  // namespace vl::app
