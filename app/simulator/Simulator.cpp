#include "app/simulator/Simulator.h"

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "app/driver/ExitCodes.h"
#include "app/driver/RowReport.h"
#include "app/driver/SettingsChanges.h"
#include "app/driver/SettingsFiles.h"
#include "app/driver/StoredSettings.h"
#include "app/simulator/FrameDiff.h"
#include "host/foundation/Clock.h"
#include "host/foundation/FileSystem.h"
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
// While something moves, frames at the display's rate (60 a second), and one past the motion's end.
constexpr std::int64_t kFrameMicros = 16'667;
// How long the main loop waits between ticks when nothing moves.
constexpr std::int64_t kTickMicros = 16'000;

bool moving(std::int64_t now) { return now < Motion::busyUntil() + kFrameMicros; }

SimulatorReply refused(int status, std::string message) { return {status, std::move(message)}; }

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

Simulator::Simulator(Session::Options options, std::string deviceName)
    : options_(std::move(options)), deviceName_(std::move(deviceName)) {
  options_.manualClock = false;
}

Simulator::~Simulator() {
  Application::shared().setDrawsMotion(false);
  if (observer_) NotifyCenter::darwin().removeObserver(observer_);
  if (gapObserver_) NotifyCenter::darwin().removeObserver(gapObserver_);
}

Status Simulator::start() {
  Application::shared().setDrawsMotion(true);
  VL_TRY_ASSIGN(session_, asFailure(Session::open(options_)));
  session_->openRoot();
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
  changed();
}

void Simulator::changed() {
  busyUntil_ = RunLoop::main().now() + kFollowMicros;
}

void Simulator::tick() {
  collectSaveFailures();  // delayed work saves too
  const std::int64_t now = RunLoop::main().now();
  if (moving(now)) {
    // The picture alone: the state is described once the motion is over. A
    // stream that has not sent the last frame yet sends only the newest.
    if (now - publishedAt_ >= kFrameMicros - 1'000) publish(false);
    return;
  }
  const bool busy = RunLoop::main().pendingCount() > 0 || now < busyUntil_ || describeSoon_;
  if (now - publishedAt_ >= (busy ? kFollowEveryMicros : kIdleLookMicros)) publish();
}

std::int64_t Simulator::nextTickMicros() const {
  const std::int64_t now = RunLoop::main().now();
  if (!moving(now)) return kTickMicros;
  return std::clamp<std::int64_t>(publishedAt_ + kFrameMicros - now, 1'000, kFrameMicros);
}

void Simulator::publish(bool describe) {
  // How long drawing took is only reported (the page's timings), so it is measured on the steady clock.
  using Steady = std::chrono::steady_clock;
  publishedAt_ = RunLoop::main().now();
  const auto drawStart = Steady::now();
  Canvas picture = ScreenRenderer().render();
  cairo_surface_t* surface = cairo_get_target(picture.cairo());
  cairo_surface_flush(surface);
  const unsigned char* pixels = cairo_image_surface_get_data(surface);
  const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const std::size_t bytes = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
  const bool sameSize = frame_ && frame_->width == width && frame_->height == height && frame_->stride == stride;
  const bool samePicture = sameSize && std::memcmp(frame_->pixels.data(), pixels, bytes) == 0;

  if (describe || !described_) {
    auto text = std::make_shared<const std::string>(describeState().dump());
    describeSoon_ = false;
    const bool sameState = described_ && *described_ == *text;
    // The log is written out again only when a post arrived: it is most of a long session's state.
    const bool newNotes = notesDirty_ || !notesText_;
    if (newNotes) {
      notesText_ = std::make_shared<const std::string>(notesJson().dump());
      notesDirty_ = false;
    }
    if (samePicture && sameState && !newNotes) return;
    if (!sameState) described_ = std::move(text);
  } else {
    describeSoon_ = true;
    if (samePicture) return;
  }
  ++version_;
  if (!samePicture) {
    // Pages fetch and encode from this copy on their own threads; the main thread only draws and compares.
    auto frame = std::make_shared<SimulatorFrame>();
    frame->version = version_;
    frame->width = width;
    frame->height = height;
    frame->stride = stride;
    frame->pixels.assign(pixels, pixels + bytes);
    if (sameSize) {
      frame->previous = frame_->version;
      frame->changed = changedRects(frame_->pixels.data(), pixels, width, height, stride);
    }
    frame->drawMillis = std::chrono::duration<double, std::milli>(Steady::now() - drawStart).count();
    frame_ = std::move(frame);
  }
  if (publisher_) publisher_({version_.load(), described_, frame_, notesText_});
}

void Simulator::collectSaveFailures() {
  for (const auto& failure : session_->takeWriteFailures()) saveError_ = couldNotSave(failure).reason;
  for (const auto& kept : session_->takeSetAsides()) setAside_ = setAsideWarning(kept);
}

SimulatorReply Simulator::apply(const SimulatorEvent& event) {
  SimulatorReply reply;
  // A new action starts with no failure shown; one it causes shows at once.
  if (event.kind != SimulatorEvent::Kind::Move && event.kind != SimulatorEvent::Kind::Up &&
      event.kind != SimulatorEvent::Kind::Cancel) {
    saveError_.clear();
    setAside_.clear();
  }
  switch (event.kind) {
    case SimulatorEvent::Kind::Down: down(event.point); break;
    case SimulatorEvent::Kind::Move: finger_.touchMove(event.point); break;
    case SimulatorEvent::Kind::Up: up(event.point); break;
    case SimulatorEvent::Kind::Cancel: cancelTouch(); break;
    case SimulatorEvent::Kind::Scroll: finger_.scrollOnScreen(event.point, event.dy); break;
    case SimulatorEvent::Kind::Text: reply = typeText(event.text); break;
    case SimulatorEvent::Kind::Key: reply = key(event.text); break;
    case SimulatorEvent::Kind::Back: reply = back(); break;
    case SimulatorEvent::Kind::Button: reply = pressDialogButton(event.index); break;
    case SimulatorEvent::Kind::Device:
      if (std::find(std::begin(kDevices), std::end(kDevices), event.text) == std::end(kDevices))
        return refused(400, "unknown device \"" + event.text + "\"; choose iphone, iphone6plus or ipad");
      requestedDevice_ = event.text;
      break;
    case SimulatorEvent::Kind::Orientation: turn(*orientationNamed(event.text)); break;
  }
  collectSaveFailures();
  changed();
  publish(event.kind != SimulatorEvent::Kind::Move);
  return reply;
}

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
  urlsBefore_ = Application::shared().openedURLs().size();
  presentedBefore_ = topPresented();
  fingerDown_ = finger_.touchDownOnScreen(p);
}

void Simulator::turn(Orientation orientation) {
  // A finger cannot stay down through a turn: what it touched moves under it.
  cancelTouch();
  activity_.push_front(session_->setOrientation(orientation));
  while (activity_.size() > kMaxActivity) activity_.pop_back();
}

void Simulator::up(Point p) {
  if (!fingerDown_) return;
  fingerDown_ = false;
  finger_.touchMove(p);
  finger_.touchUp();
  for (std::string& note : TouchLog::shared().take()) activity_.push_front(std::move(note));
  noteWhatHappened(urlsBefore_, presentedBefore_);
}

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
  if (!field->typeText(text)) return refused(409, "the field refused \"" + text + "\"");
  return {};
}

SimulatorReply Simulator::key(const std::string& name) {
  AlertView* dialog = Application::shared().frontmostAlert();
  if (!dialog) return refused(409, "no dialog is shown");
  if (name == "Backspace") {
    if (TextField* field = dialog->textFieldAtIndex(0)) field->deleteBackward();
    return {};
  }
  long count = static_cast<long>(dialog->buttonTitles().size());
  if (name == "Escape") return dialog->cancelButtonIndex() >= 0 ? pressDialogButton(dialog->cancelButtonIndex()) : SimulatorReply{};
  // Enter: the first button that is not the cancel button.
  for (long i = 0; i < count; ++i)
    if (i != dialog->cancelButtonIndex()) return pressDialogButton(i);
  return count > 0 ? pressDialogButton(0) : SimulatorReply{};
}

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
  j["screen"] = {{"width", screen.width()}, {"height", screen.height()}, {"scale", Screen::scale()}};
  j["orientation"] = orientationName(Device::orientation());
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
  // A file a write kept aside, said in the banner as the command line says it.
  j["setAside"] = setAside_;
  j["activity"] = activity_;
  return j;
}

}  // namespace vl::app
