/*
 * Stands between the simulator's web connections and a session that lives on the main thread. A
 * request passes one chain of checks (size, host, origin, path, method, token, driving tab), then
 * a per-client allowance, and is then answered here or handed to the backend as a task posted to
 * the main thread, whose result the connection's thread awaits for up to ten seconds. In the other
 * direction, the session's publications are stored under one mutex and wake the event streams,
 * each of which sends what its own page has not had yet. That mutex also guards the tab counter,
 * allowances, stream counts and pointer moves, so it is not held while the backend runs or
 * pictures are encoded.
 */
#include "app/simulator/SimulatorGate.h"

#include <arpa/inet.h>
#include <ifaddrs.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <future>
#include <random>

#include "app/driver/JsonText.h"
#include "app/simulator/FastPng.h"
#include "app/simulator/FrameDiff.h"
#include "app/simulator/SimulatorPage.h"
#include "host/foundation/Assert.h"
#include "host/foundation/Clock.h"
#include "host/foundation/Joined.h"
#include "host/foundation/Printable.h"
#include "host/ui/Device.h"

namespace vl::app {

namespace {

// The port is appended to this. Browsers share cookies between all ports of a host, so without it
// two simulators on one machine would overwrite each other's session.
constexpr const char* kCookie = "vl_session_";
// In bytes, not characters: the limit for each text field of an event and for an uploaded
// picture's name.
constexpr std::size_t kMaxText = 256;
// Bounds the absolute value of every number read through `coordinate`: positions, scroll
// distances, preview sizes and the screen scale before its own tighter limit.
constexpr double kMaxCoordinate = 10000;
// Well past any display's pixels a point; the session draws no finer than the device's own.
constexpr double kMaxScreenScale = 16;
// Clients whose allowance is remembered; beyond this the idle ones are forgotten.
constexpr std::size_t kMaxClients = 4096;
// Frames whose changes are remembered: a page further behind gets the whole picture.
constexpr std::size_t kFrameHistory = 64;

// Draw and encode times are only reported, so they are measured on the steady clock, not the injected one.
double millisSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Turns each three bytes into four digits of six bits and pads the last group with "=". The
// reserved size rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
std::string base64(const std::string& bytes) {
  static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  // Written as `i + 2 < size` because `size - 2` would wrap around for inputs shorter than two
  // bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    // The casts matter: a plain char may be signed, and a byte of 0x80 or more would then spread
    // its sign bits over the other two.
    const unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8 | (unsigned char)bytes[i + 2];
    out += {digits[v >> 18], digits[(v >> 12) & 63], digits[(v >> 6) & 63], digits[v & 63]};
  }
  // At most two bytes are left. One gives two digits and "==", two give three digits and "=", and
  // none adds nothing.
  if (i + 1 == bytes.size()) {
    const unsigned v = (unsigned char)bytes[i] << 16;
    out += {digits[v >> 18], digits[(v >> 12) & 63], '=', '='};
  } else if (i + 2 == bytes.size()) {
    const unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8;
    out += {digits[v >> 18], digits[(v >> 12) & 63], digits[(v >> 6) & 63], '='};
  }
  return out;
}

std::string partPng(const SimulatorFrame& frame, const PixelRect& r) {
  // Four bytes a pixel and `stride` bytes a row: with a stride of 400, the part at x 10, y 2
  // starts at byte 2 * 400 + 4 * 10 = 840.
  const std::size_t offset =
      static_cast<std::size_t>(r.y) * static_cast<std::size_t>(frame.stride) + 4 * static_cast<std::size_t>(r.x);
  // The frame's own stride goes along, so the encoder steps from one row of the part to the next
  // within the full picture and nothing is cropped into a buffer first. The part must lie inside
  // the frame.
  return encodeFastPng(frame.pixels.data() + offset, r.width, r.height, frame.stride);
}

HttpResponse error(int status, const std::string& message) {
  return {status, "application/json", jsonText(nlohmann::json{{"error", message}}) + "\n", {}};
}

// The page's files come only from here, are run only as what they are, and show in no other site's frame.
void addPageHeaders(HttpResponse& r) {
  // The page's HTML carries the session token, so no cache may keep a copy.
  r.headers.emplace_back("Cache-Control", "no-store");
  r.headers.emplace_back("Content-Security-Policy",
                         "default-src 'none'; script-src 'self'; style-src 'self'; "
                         "img-src blob:; connect-src 'self'; frame-ancestors 'none'");
  r.headers.emplace_back("X-Frame-Options", "DENY");
  r.headers.emplace_back("X-Content-Type-Options", "nosniff");
}

// The page's own file a path names ("/page/NAME"), if any.
const EmbeddedFile* pageFileNamed(const std::string& path) {
  constexpr std::string_view folder = "/page/";
  return path.starts_with(folder) ? simulatorPageFile(std::string_view(path).substr(folder.size())) : nullptr;
}

bool sameSecret(const std::string& a, const std::string& b) {
  // An empty secret matches nothing, not even another empty one, so an absent header, cookie or
  // query token is refused like a wrong one.
  if (a.size() != b.size() || a.empty()) return false;
  unsigned char diff = 0;
  // Goes through all the bytes even after a difference, so the time taken does not tell how much
  // of a guess was right.
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// Takes the first cookie of that name from a "a=1; b=2" header. Without one the result is empty,
// which `sameSecret` refuses.
std::string cookieValue(const std::string& cookies, const std::string& name) {
  std::size_t pos = 0;
  while (pos < cookies.size()) {
    std::size_t end = cookies.find(';', pos);
    if (end == std::string::npos) end = cookies.size();
    std::string part = cookies.substr(pos, end - pos);
    // A part of nothing but spaces has no such position: npos then erases the whole part, which
    // matches no name.
    part.erase(0, part.find_first_not_of(' '));
    // The "=" belongs to the comparison: without it, a search for "vl_session_80" would also
    // accept the cookie "vl_session_8080".
    if (part.rfind(name + "=", 0) == 0) return part.substr(name.size() + 1);
    pos = end + 1;
  }
  return {};
}

bool isLoopback(const std::string& address) {
  return address == "127.0.0.1" || address == "::1" || address == "localhost";
}

bool isWildcard(const std::string& address) { return address == "0.0.0.0" || address == "::"; }

// An address written out: no name server can make it point somewhere else.
bool isAddressLiteral(const std::string& name) {
  // Sixteen bytes hold either kind: IPv4 fills four of them, IPv6 all.
  unsigned char buf[16];
  return inet_pton(AF_INET, name.c_str(), buf) == 1 || inet_pton(AF_INET6, name.c_str(), buf) == 1;
}

// Whether a literal is an address of one of this machine's interfaces.
bool isInterfaceAddress(const std::string& name) {
  unsigned char want[16];
  // The family that parses decides what is compared below. A host name parses as neither and ends
  // as AF_UNSPEC, which is answered with false.
  const int family = inet_pton(AF_INET, name.c_str(), want) == 1    ? AF_INET
                     : inet_pton(AF_INET6, name.c_str(), want) == 1 ? AF_INET6
                                                                    : AF_UNSPEC;
  ifaddrs* all = nullptr;
  // The family is tested first, so for a name the interface list is not even fetched and there is
  // nothing to free on this return.
  if (family == AF_UNSPEC || getifaddrs(&all) != 0) return false;
  bool found = false;
  for (const ifaddrs* a = all; a && !found; a = a->ifa_next) {
    // getifaddrs also lists interfaces that have no address; theirs is null.
    if (!a->ifa_addr || a->ifa_addr->sa_family != family) continue;
    const void* bytes = family == AF_INET ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr)
                                          : static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(a->ifa_addr)->sin6_addr);
    // Both sides are in network byte order, so the raw bytes compare directly.
    found = std::memcmp(bytes, want, family == AF_INET ? 4 : 16) == 0;
  }
  freeifaddrs(all);
  return found;
}

// "name:port" or "[v6]:port" into the name (without brackets) and the port text.
std::pair<std::string, std::string> splitHost(const std::string& host) {
  // An IPv6 address has colons of its own, so the port can only be told apart by the brackets:
  // "[::1]:8080" gives "::1" and "8080". A missing "]" gives an empty name, which `hostAllowed`
  // refuses.
  if (!host.empty() && host[0] == '[') {
    std::size_t close = host.find(']');
    if (close == std::string::npos) return {};
    std::string port = close + 1 < host.size() && host[close + 1] == ':' ? host.substr(close + 2) : std::string();
    return {host.substr(1, close - 1), port};
  }
  std::size_t colon = host.rfind(':');
  if (colon == std::string::npos) return {host, {}};
  return {host.substr(0, colon), host.substr(colon + 1)};
}

// Gives nothing when the field is missing, is no number or is out of range, so callers need a
// single test for all of these. Negative values down to the limit pass.
std::optional<double> coordinate(const nlohmann::json& j, const char* name) {
  auto it = j.find(name);
  if (it == j.end() || !it->is_number()) return std::nullopt;
  double v = it->get<double>();
  if (!std::isfinite(v) || std::fabs(v) > kMaxCoordinate) return std::nullopt;
  return v;
}

}  // namespace

SimulatorGate::SimulatorGate(Options options, SimulatorBackend& backend, Post post)
    : options_(std::move(options)),
      backend_(backend),
      post_(std::move(post)) {
  // A token has to exist before the first request: `sameSecret` accepts no empty one, so without
  // it every page and API call would be refused.
  if (options_.token.empty()) options_.token = randomToken();
}

SimulatorGate::~SimulatorGate() {
  // Comes before the lock because `close` takes the same mutex, which would deadlock the other way
  // round.
  close();
  std::lock_guard lock(mutex_);
  // Each stream holds a reference to this gate and locks its mutex when destroyed, so one that
  // outlived the gate would touch freed memory.
  VL_ASSERT(streams_ == 0, "every event stream ends before its gate");
}

void SimulatorGate::publish(SimulatorPublication publication) {
  {
    std::lock_guard lock(mutex_);
    const auto& frame = publication.frame;
    // A publication may repeat the picture of the one before when only the state changed.
    // Remembering it twice would make streams collect the same changes twice.
    if (frame && (frameChanges_.empty() || frameChanges_.back().version != frame->version)) {
      frameChanges_.push_back({frame->version, frame->previous, frame->changed});
      if (frameChanges_.size() > kFrameHistory) frameChanges_.pop_front();
    }
    // The move comes last, since `frame` above refers into `publication`. Streams hold their own
    // shared pointers, so replacing this does not disturb one that is still encoding the previous
    // picture.
    published_ = std::move(publication);
    // Streams compare this count with the one they last sent. Several publications between two
    // looks therefore become one message with the newest contents.
    ++publications_;
  }
  changed_.notify_all();
}

void SimulatorGate::close() {
  {
    std::lock_guard lock(mutex_);
    // Set under the mutex, so a stream that has just checked its condition and is about to sleep
    // cannot miss the wake-up.
    closing_ = true;
  }
  changed_.notify_all();
}

// Hands out a response whose body is a live stream, counted per client and in total. The count is
// given back by the stream's destructor, however the connection ends.
HttpResponse SimulatorGate::openStream(const std::string& client) {
  std::lock_guard lock(mutex_);
  if (closing_) return error(503, "the simulator is stopping");
  std::size_t& mine = streamsByClient_[client];
  if (mine >= options_.streamsPerClient || streams_ >= options_.streams) {
    // The lookup above created an entry if there was none. It is removed again when the total
    // limit refuses a client without streams, so refused clients leave nothing in the map.
    if (mine == 0) streamsByClient_.erase(client);
    return error(429, "too many open event streams (" + std::to_string(options_.streamsPerClient) +
                          " per client); close some of the simulator's tabs");
  }
  ++mine;
  ++streams_;
  HttpResponse r{200, "text/event-stream", {}, {{"Cache-Control", "no-store"}}, {}};
  r.stream = std::make_shared<SimulatorEventStream>(*this, client);
  return r;
}

SimulatorEventStream::~SimulatorEventStream() {
  std::lock_guard lock(gate_.mutex_);
  auto it = gate_.streamsByClient_.find(client_);
  // The entry goes with the client's last stream, so the map holds only clients that have one
  // open.
  if (it != gate_.streamsByClient_.end() && --it->second == 0) gate_.streamsByClient_.erase(it);
  --gate_.streams_;
}

// Blocks till there is something to send, then writes one server-sent event to `out`. Returns
// false only when the gate is closing, which ends the stream. The `sent...` fields remember what
// this one page already has, so pages that lag by different amounts each get their own difference.
bool SimulatorEventStream::next(std::string& out) {
  std::unique_lock lock(gate_.mutex_);
  // Nothing counts as news before the first publication. A held-back preview counts at once, so
  // the call after a new picture does not sleep.
  const bool news = gate_.changed_.wait_for(lock, gate_.options_.keepAlive, [this] {
    return gate_.closing_ || previewHeld_ ||
           (gate_.publications_ > 0 && (gate_.publications_ != sent_ || gate_.newestTab_ != sentTab_));
  });
  if (gate_.closing_) return false;
  if (!news) {
    // A line starting with a colon is a comment in an event stream: the browser ignores it, but
    // the traffic keeps an idle connection open and shows when the other end has gone.
    out = ": still here\n\n";
    return true;
  }
  // Copies shared pointers, not pictures. The copy keeps the frame and texts alive after the mutex
  // is released, even if a newer publication replaces them meanwhile.
  const SimulatorPublication published = gate_.published_;
  nlohmann::json message{{"version", published.version}, {"drivingTab", gate_.newestTab_}};
  sent_ = gate_.publications_;
  sentTab_ = gate_.newestTab_;
  // The picture's changed parts go with the state: the page paints them without asking.
  const std::shared_ptr<const SimulatorFrame>& frame = published.frame;
  const bool newPicture = frame && frame->version != sentFrame_;
  std::vector<PixelRect> parts;
  // Must happen before the unlock: it reads the remembered frame changes, which `publish` alters.
  if (newPicture) parts = gate_.partsSinceLocked(sentFrame_, *frame);
  // Encoding takes long compared with the rest, and with the mutex held it would stall publishing
  // and every other stream.
  lock.unlock();
  if (frame) message["frame"] = frame->version;
  if (newPicture) {
    const auto start = std::chrono::steady_clock::now();
    nlohmann::json patches = nlohmann::json::array();
    // A patch says only where it goes; its width and height are in the PNG itself.
    for (const PixelRect& r : parts) patches.push_back({r.x, r.y, base64(partPng(*frame, r))});
    message["picture"] = {{"size", {frame->width, frame->height}},
                          {"patches", std::move(patches)},
                          {"drawMillis", frame->drawMillis},
                          {"encodeMillis", millisSince(start)}};
    sentFrame_ = frame->version;
  }
  // The preview likewise, as its own kind of part: from the preview this stream sent when it can.
  // After a new picture, in the next message: the page paints the screen while the preview is encoded.
  const std::shared_ptr<const SimulatorFrame>& preview = published.preview;
  // Makes the next call return immediately with the preview. If yet another screen picture has
  // arrived by then, the preview is held back once more, so the screen goes first.
  previewHeld_ = newPicture && preview && preview->version != sentPreview_;
  if (preview && preview->version != sentPreview_ && !previewHeld_) {
    const auto start = std::chrono::steady_clock::now();
    // Only one step back can be bridged, as no history of previews is kept: with preview 5
    // measured from 4, a stream that sent 4 gets the parts, one that sent 3 the whole picture. The
    // test for 0 keeps a new stream, which has sent nothing, from matching a preview whose
    // `previous` is 0 for "none".
    const std::vector<PixelRect> previewParts = sentPreview_ != 0 && preview->previous == sentPreview_
                                                    ? preview->changed
                                                    : std::vector<PixelRect>{{0, 0, preview->width, preview->height}};
    nlohmann::json patches = nlohmann::json::array();
    for (const PixelRect& r : previewParts) patches.push_back({r.x, r.y, base64(partPng(*preview, r))});
    message["preview"] = {{"version", preview->version},
                          {"size", {preview->width, preview->height}},
                          {"patches", std::move(patches)},
                          {"drawMillis", preview->drawMillis},
                          {"encodeMillis", millisSince(start)}};
    sentPreview_ = preview->version;
  }
  std::string text = jsonText(message);
  // The state, already JSON, only when it changed since this stream last sent it.
  if (published.state && published.state != sentState_) {
    // Drops the closing brace so that the ready-made JSON can be spliced in without parsing it
    // again: {"version":7} becomes {"version":7,"state":...}. The leading comma is right because
    // `message` is never empty.
    text.pop_back();
    text += ",\"state\":" + *published.state + "}";
    // Compared by pointer, not by text. Keeping the shared pointer also keeps its address from
    // being reused by a later state, which would then look already sent.
    sentState_ = published.state;
  }
  // The notification log likewise, apart: most states change without a post.
  if (published.notifications && published.notifications != sentNotes_) {
    text.pop_back();
    text += ",\"notifications\":" + *published.notifications + "}";
    sentNotes_ = published.notifications;
  }
  // The blank line ends the event. The JSON must stay on one line, since a raw line break would
  // end the data field early.
  out = "data: " + text + "\n\n";
  return true;
}

std::string SimulatorGate::cookieName() const { return kCookie + std::to_string(options_.port); }

// The token in the query lets the first visit in; `page` then sets the cookie that the page's own
// files rely on. The host is inserted as given, so an IPv6 address has to come with its brackets.
std::string SimulatorGate::address(const std::string& host) const {
  return "http://" + host + ":" + std::to_string(options_.port) + "/?token=" + options_.token;
}

std::string SimulatorGate::randomToken() {
  std::random_device random;
  std::string token;
  static const char* digits = "0123456789abcdef";
  // Each digit carries four random bits, so the 32 of them make 128.
  for (int i = 0; i < 32; ++i) token += digits[random() % 16];
  return token;
}

// Runs `f` on the main thread and waits here for its result. It must not be called from the main
// thread, which would be waiting for itself. An empty result means only that no answer came in
// time: the task stays queued and may still run, so `f` has to own whatever it uses and not refer
// to the caller's locals.
template <class F>
auto SimulatorGate::onMain(F f) -> std::optional<decltype(f())> {
  using R = decltype(f());
  // Shared with the task, so that one running after the wait was given up still has a promise to
  // fill.
  auto slot = std::make_shared<std::promise<R>>();
  std::future<R> result = slot->get_future();
  post_([slot, f, alive = std::weak_ptr<char>(alive_)]() mutable {
    if (alive.expired()) return;  // the server has gone; its waiter gave up long ago
    slot->set_value(f());
  });
  if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) return std::nullopt;
  return result.get();
}

// A token bucket per client: it starts with `burst` requests and refills at `requestsPerSecond`,
// never above `burst`. With a burst of 20 and 10 a second, say, an emptied client has 5 again
// after half a second.
bool SimulatorGate::takeRequest(const std::string& client) {
  std::lock_guard lock(mutex_);
  const std::int64_t now = Clock::current().monotonicMicros();
  if (allowances_.size() >= kMaxClients && !allowances_.count(client)) {
    // A full bucket again after this long: forgetting such a client changes nothing.
    const double refilledMicros = options_.burst / options_.requestsPerSecond * 1e6;
    // With the same example numbers, 20 / 10 * 1e6 gives two million microseconds: after two idle
    // seconds an entry equals a fresh one.
    std::erase_if(allowances_, [&](const auto& entry) { return now - entry.second.lastMicros > refilledMicros; });
    // When all remembered clients are recent, everyone's allowance starts over. That is generous
    // to them, but keeps the map from growing past its limit.
    if (allowances_.size() >= kMaxClients) allowances_.clear();
  }
  auto [it, fresh] = allowances_.try_emplace(client, Allowance{options_.burst, now});
  Allowance& a = it->second;
  if (!fresh) {
    const double seconds = static_cast<double>(now - a.lastMicros) / 1e6;
    a.left = std::min(options_.burst, a.left + seconds * options_.requestsPerSecond);
    a.lastMicros = now;
  }
  // Fractions stay in the bucket, so 0.6 left refuses now and counts towards the next request. A
  // refusal itself costs nothing.
  if (a.left < 1) return false;
  a.left -= 1;
  return true;
}

// Decides whether the Host header names this server. That stops a foreign name that resolves to
// this machine from reaching the session through the user's browser. The port must be written
// exactly as the server's own.
bool SimulatorGate::hostAllowed(const std::string& host) const {
  auto [name, port] = splitHost(host);
  if (name.empty() || port != std::to_string(options_.port)) return false;
  for (const std::string& allowed : options_.allowedHosts)
    if (name == allowed) return true;
  if (name == options_.bindAddress) return true;
  const bool local = isLoopback(options_.bindAddress) || isWildcard(options_.bindAddress);
  if (local && isLoopback(name)) return true;
  // Listening everywhere: any of this machine's addresses, written out. A
  // name would let a page on another site rebind it to this machine.
  if (!isWildcard(options_.bindAddress) || !isAddressLiteral(name)) return false;
  // An `ownsAddress` given in the options replaces the look at the real interfaces.
  return options_.ownsAddress ? options_.ownsAddress(name) : isInterfaceAddress(name);
}

std::optional<HttpResponse> SimulatorGate::refuseBeforeBody(const HttpRequest& head) {
  // A body is refused for its size before it is read only when its length is said first.
  const bool bodied = head.method == "POST" || head.method == "PUT" || head.method == "PATCH" || head.method == "DELETE";
  // Transfer-Encoding is refused for any method, because a chunked body does not say its length up
  // front.
  if (!head.header("transfer-encoding").empty() || (bodied && head.header("content-length").empty()))
    return error(411, "a request body needs a Content-Length (and no Transfer-Encoding)");
  // The body is still empty here, so the size limits work on the announced length alone. `handle`
  // makes the same checks again with the body present, as the driving tab may have changed in
  // between.
  return refusal(head);
}

// Returns the response that turns a request away, or nothing if it may go on. Host and origin come
// before the path, so a foreign site does not even learn which addresses exist, and the token
// comes before the tab.
std::optional<HttpResponse> SimulatorGate::refusal(const HttpRequest& request) {
  const bool upload = request.path == "/api/artwork";
  std::size_t length = request.body.size();
  if (const std::string said = request.header("content-length"); !said.empty()) {
    const auto [end, failed] = std::from_chars(said.data(), said.data() + said.size(), length);
    // The whole text must be digits: "12x" stops early, "-1" does not parse and a number too large
    // for size_t overflows, and each gets a 400.
    if (failed != std::errc() || end != said.data() + said.size())
      return error(400, "Content-Length is no number of bytes: " + said);
    // The larger of the two counts, so an announced 10 with a body of 5000 bytes is judged as
    // 5000.
    length = std::max(length, request.body.size());
  }
  if (upload && length > options_.maxArtworkBody)
    return error(413, Artwork::tooLarge(request.queryName.empty() ? "the picture" : request.queryName).reason +
                          " (" + std::to_string(length) + " bytes)");
  if (!upload && length > options_.maxBody)
    return error(413, "request body over " + std::to_string(options_.maxBody) + " bytes");
  // A header given twice is refused: whatever checks one of its values, a
  // library or proxy on the way may act on the other.
  const auto repeated = [&](const char* name) -> std::optional<std::string> {
    auto it = request.repeated.find(name);
    if (it == request.repeated.end()) return std::nullopt;
    return it->second;
  };
  const std::optional<std::string> hosts = repeated("host");
  const std::string host = hosts.value_or(request.header("host"));
  if (hosts || !hostAllowed(host))
    return error(421, "this server does not answer for host \"" + host +
                          "\"; open the address it printed (another name: serve --allow-host NAME)");
  // Browsers name the page a request comes from: only this server's own.
  const std::optional<std::string> origins = repeated("origin");
  const std::string origin = origins.value_or(request.header("origin"));
  if (origins || (!origin.empty() && origin != "http://" + host))
    return error(403, "requests from " + origin + " are refused");

  const bool known = request.path == "/" || request.path == "/api/state" || request.path == "/api/event" ||
                     upload || request.path == "/api/events" || pageFileNamed(request.path);
  if (!known) return error(404, "no such address: " + request.path + " (the simulator's page is at /)");
  const std::string method = request.path == "/api/event" || upload ? "POST" : "GET";
  if (request.method != method) {
    HttpResponse r = error(405, request.path + " takes " + method);
    // HTTP requires a 405 to say which methods the address does take.
    r.headers.emplace_back("Allow", method);
    return r;
  }
  if (request.path == "/" || pageFileNamed(request.path)) return std::nullopt;  // their token is the cookie's
  // The API wants the token in a header, and the cookie alone is not enough: a browser attaches
  // cookies by itself, but a custom header only when a script sets it.
  if (!sameSecret(request.header("x-session-token"), options_.token))
    return error(403, "missing or wrong session token: open the address the server printed");
  // Only input is limited to the driving tab; older tabs may still read the state and hold a
  // stream.
  if (request.path == "/api/event" || upload) {
    std::uint64_t newest;
    {
      std::lock_guard lock(mutex_);
      newest = newestTab_;
    }
    // After a second page load the newest tab is 2, and events marked "1" get this 409. A missing
    // header is refused the same way, as empty text equals no number.
    if (request.header("x-tab") != std::to_string(newest))
      return error(409, "a newer tab drives this session; this one only watches (reload it to drive from here)");
  }
  return std::nullopt;
}

HttpResponse SimulatorGate::handle(const HttpRequest& request) {
  if (std::optional<HttpResponse> refused = refusal(request)) return std::move(*refused);
  // Pages and their files are sent off before the allowance is taken below, because they take it
  // themselves once the token is checked. Taking it here too would charge them twice.
  if (request.path == "/") return page(request);
  if (const EmbeddedFile* file = pageFileNamed(request.path)) return pageFile(request, *file);
  if (!takeRequest(request.client)) return error(429, "too many requests; slow down");
  if (request.path == "/api/event") return event(request);
  if (request.path == "/api/artwork") return artwork(request);
  if (request.path == "/api/events") return openStream(request.client);
  // Only /api/state is left at this point: `refusal` has already answered unknown paths with a
  // 404.
  auto state = onMain([this] { return backend_.state(); });
  if (!state) return error(503, "the session is not answering");
  {
    std::lock_guard lock(mutex_);
    (*state)["drivingTab"] = newestTab_;
  }
  return {200, "application/json", jsonText(*state) + "\n", {{"Cache-Control", "no-store"}}};
}

HttpResponse SimulatorGate::openThePrintedAddress() const {
  return {403, "text/html; charset=utf-8",
          "<!doctype html><meta charset=\"utf-8\"><title>velumine-prefs simulator</title>\n"
          "<p>This is the simulator that <code>velumine-prefs serve</code> runs. To use it, open the address it "
          "printed: that one carries the session's token.</p>\n",
          {{"Cache-Control", "no-store"}}};
}

// The query token serves the first visit through the printed address, the cookie everything the
// browser loads after it.
bool SimulatorGate::holdsToken(const HttpRequest& request) const {
  return sameSecret(request.queryToken, options_.token) ||
         sameSecret(cookieValue(request.header("cookie"), cookieName()), options_.token);
}

HttpResponse SimulatorGate::page(const HttpRequest& request) {
  // Checked before the allowance and the tab counter, so a visitor without the token neither uses
  // up requests nor takes the session over from the tab that drives it.
  if (!holdsToken(request)) return openThePrintedAddress();
  if (!takeRequest(request.client)) return error(429, "too many requests; slow down");
  std::uint64_t tab;
  {
    std::lock_guard lock(mutex_);
    // Each load of the page becomes the driving tab, a reload included. From here on `refusal`
    // turns away input from all earlier ones.
    tab = ++newestTab_;
  }
  changed_.notify_all();  // older tabs learn they only watch now
  HttpResponse r{200, "text/html; charset=utf-8", simulatorPage(options_.token, tab), {}};
  // HttpOnly hides the cookie from scripts, which get the token in the page instead, and
  // SameSite=Strict keeps it off requests that other sites start.
  r.headers.emplace_back("Set-Cookie", cookieName() + "=" + options_.token + "; HttpOnly; SameSite=Strict; Path=/");
  addPageHeaders(r);
  return r;
}

// The page's style and script modules: the browser sends the cookie the page set. Loading them claims no tab.
HttpResponse SimulatorGate::pageFile(const HttpRequest& request, const EmbeddedFile& file) {
  if (!holdsToken(request)) return error(403, "missing or wrong session token: open the address the server printed");
  if (!takeRequest(request.client)) return error(429, "too many requests; slow down");
  HttpResponse r{200, std::string(file.contentType()), std::string(file.text), {}};
  addPageHeaders(r);
  return r;
}

// Checks an event's shape and ranges only, and touches no session state, so it can run on the
// connection's thread. Each failure's text reaches the page as the reason of a 400.
Result<SimulatorEvent> SimulatorGate::parseEvent(const std::string& body) {
  // With exceptions turned off, bad JSON comes back as a discarded value, tested next.
  nlohmann::json j = nlohmann::json::parse(body, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    return Failure{"an event is a JSON object"};
  }
  auto type = j.find("type");
  if (type == j.end() || !type->is_string()) {
    return Failure{"an event needs a \"type\": down, move, up, cancel, scroll, text, key, back, button, device, orientation, "
                   "preview, preview-size, screen-scale or artwork"};
  }
  const std::string t = type->get<std::string>();
  SimulatorEvent e;
  if (t == "down" || t == "move" || t == "up") {
    auto x = coordinate(j, "x"), y = coordinate(j, "y");
    if (!x || !y) {
      return Failure{"a " + t + " event needs numbers \"x\" and \"y\" within the screen's reach"};
    }
    e.kind = t == "down" ? SimulatorEvent::Kind::Down : t == "move" ? SimulatorEvent::Kind::Move : SimulatorEvent::Kind::Up;
    e.point = {*x, *y};
    return e;
  }
  if (t == "scroll") {
    auto x = coordinate(j, "x"), y = coordinate(j, "y"), dy = coordinate(j, "dy");
    if (!x || !y || !dy) {
      return Failure{"a scroll event needs numbers \"x\", \"y\" and \"dy\" within the screen's reach"};
    }
    e.kind = SimulatorEvent::Kind::Scroll;
    e.point = {*x, *y};
    e.dy = *dy;
    return e;
  }
  // Missing, not a string and too long all give nothing, so each event type words its own failure.
  // An empty string passes and is refused only where it makes no sense.
  auto text = [&](const char* name) -> std::optional<std::string> {
    auto it = j.find(name);
    if (it == j.end() || !it->is_string() || it->get<std::string>().size() > kMaxText) return std::nullopt;
    return it->get<std::string>();
  };
  if (t == "text") {
    auto s = text("text");
    if (!s || s->empty()) {
      return Failure{"a text event needs a \"text\" of 1 to " + std::to_string(kMaxText) + " bytes"};
    }
    e.kind = SimulatorEvent::Kind::Text;
    e.text = *s;
    return e;
  }
  if (t == "key") {
    auto s = text("key");
    if (!s || (*s != "Enter" && *s != "Backspace" && *s != "Escape")) {
      return Failure{"a key event names \"key\": Enter, Backspace or Escape"};
    }
    e.kind = SimulatorEvent::Kind::Key;
    e.text = *s;
    return e;
  }
  if (t == "cancel") {
    e.kind = SimulatorEvent::Kind::Cancel;
    return e;
  }
  if (t == "back") {
    // What went back, as the page names it: its Back button or a key.
    if (j.contains("via")) {
      auto via = text("via");
      if (!via || (*via != "the Back button" && *via != "Escape" && *via != "Alt+Left")) {
        return Failure{"a back event's \"via\" is \"the Back button\", \"Escape\" or \"Alt+Left\""};
      }
      e.text = *via;
    }
    e.kind = SimulatorEvent::Kind::Back;
    return e;
  }
  if (t == "button") {
    auto it = j.find("index");
    // Whether the frontmost dialog has such a button is not known here; the range only keeps
    // absurd numbers out.
    if (it == j.end() || !it->is_number_integer() || it->get<long>() < 0 || it->get<long>() > 100) {
      return Failure{"a button event needs the button's \"index\""};
    }
    e.kind = SimulatorEvent::Kind::Button;
    e.index = it->get<long>();
    return e;
  }
  if (t == "device") {
    auto s = text("name");
    // Unlike the other named choices, any short string passes this check, so the backend must be
    // ready for a name it does not know.
    if (!s) {
      return Failure{"a device event needs a \"name\": iphone, iphone6plus or ipad"};
    }
    e.kind = SimulatorEvent::Kind::Device;
    e.text = *s;
    return e;
  }
  if (t == "orientation") {
    auto s = text("name");
    if (!s || !orientationNamed(*s)) {
      return Failure{"an orientation event needs a \"name\": portrait or landscape"};
    }
    e.kind = SimulatorEvent::Kind::Orientation;
    e.text = *s;
    return e;
  }
  if (t == "preview") {
    auto s = text("name");
    if (!s || (*s != "lock" && *s != "music")) {
      return Failure{"a preview event needs a \"name\": lock or music"};
    }
    e.kind = SimulatorEvent::Kind::Preview;
    e.text = *s;
    return e;
  }
  if (t == "preview-size") {
    auto w = coordinate(j, "width"), h = coordinate(j, "height");
    // The lower bound of 1 keeps zero and negative sizes from ever becoming a picture's
    // dimensions.
    if (!w || !h || *w < 1 || *h < 1) {
      return Failure{"a preview-size event needs numbers \"width\" and \"height\" of 1 to " +
                     std::to_string(static_cast<int>(kMaxCoordinate)) + " pixels"};
    }
    e.kind = SimulatorEvent::Kind::PreviewSize;
    e.size = {*w, *h};
    return e;
  }
  if (t == "screen-scale") {
    auto scale = coordinate(j, "scale");
    // Zero is refused as well as negative numbers, since no picture can be drawn at no pixels a
    // point.
    if (!scale || *scale <= 0 || *scale > kMaxScreenScale) {
      return Failure{"a screen-scale event needs a number \"scale\" above 0 and up to " +
                     std::to_string(static_cast<int>(kMaxScreenScale)) + " (the display's pixels a point)"};
    }
    e.kind = SimulatorEvent::Kind::ScreenScale;
    e.scale = *scale;
    return e;
  }
  if (t == "artwork") {
    const std::vector<std::string>& samples = Artwork::sampleNames();
    auto s = text("name");
    if (!s || std::find(samples.begin(), samples.end(), *s) == samples.end()) {
      return Failure{"an artwork event needs a sample's \"name\": " + joined(samples) +
                     " (a PNG of your own goes to /api/artwork)"};
    }
    e.kind = SimulatorEvent::Kind::Artwork;
    e.text = *s;
    return e;
  }
  return Failure{"unknown event type \"" + t + "\""};
}

HttpResponse SimulatorGate::event(const HttpRequest& request) {
  auto e = parseEvent(request.body);
  if (!e.ok()) return error(400, e.reason());
  // Moves arrive faster than they can be drawn, so they are merged on their way to the main
  // thread. All other events are applied one by one.
  if (e->kind == SimulatorEvent::Kind::Move) return move(e->point);
  return applied(std::move(*e));
}

HttpResponse SimulatorGate::artwork(const HttpRequest& request) {
  // The file's name as the page had it: shown in the page and the log, never opened.
  const std::string& name = request.queryName;
  if (name.empty() || name.size() > kMaxText || !isPlainText(name) || name.find('/') != std::string::npos)
    return error(400, "an artwork's upload names its file: /api/artwork?name=FILE.png (1 to " +
                          std::to_string(kMaxText) + " bytes of plain text, no \"/\")");
  // Read here, on the connection's thread: the main thread only takes a picture it can show.
  auto chosen = std::make_shared<Artwork>();
  if (Status read = chosen->choose(name, std::make_shared<const std::string>(request.body)); !read.ok())
    return error(400, read.reason());
  SimulatorEvent e;
  e.kind = SimulatorEvent::Kind::ArtworkFile;
  e.text = name;
  // The event holds only a shared pointer, so copying it into the main thread's task does not copy
  // the picture.
  e.artwork = std::move(chosen);
  return applied(std::move(e));
}

HttpResponse SimulatorGate::applied(SimulatorEvent event) {
  auto reply = onMain([this, ev = std::move(event)] {
    SimulatorReply r = backend_.apply(ev);
    // Read in the same main-thread turn as the event, so no other change can slip in between and
    // the version belongs to this event's result.
    return std::make_pair(r, backend_.version());
  });
  if (!reply) return error(503, "the session is not answering");
  if (reply->first.status != 200) return error(reply->first.status, reply->first.message);
  return {200, "application/json", jsonText(nlohmann::json{{"ok", true}, {"version", reply->second}}) + "\n", {}};
}

// Expects `mutex_` to be held, as it walks the remembered changes. Those are in publishing order,
// so once the frame measured from `shown` is found, all later ones up to `frame` add their parts:
// for shown 5 and frame 8 those of 6, 7 and 8.
std::vector<PixelRect> SimulatorGate::partsSinceLocked(std::uint64_t shown, const SimulatorFrame& frame) const {
  if (shown == frame.version) return {};
  // Changes since the shown frame, when every frame after it is remembered.
  std::vector<PixelRect> parts;
  bool known = false;
  for (const FrameChange& c : frameChanges_) {
    // Anything newer than the frame being sent is left out, since its pixels are not in that
    // frame.
    if (c.version > frame.version) break;
    // A frame of another size than the one before it (the device turned, the
    // page shows it at another scale) has no parts: it goes whole.
    if (known && c.previous == 0) {
      known = false;
      break;
    }
    if (known) parts.insert(parts.end(), c.changed.begin(), c.changed.end());
    else if (shown != 0 && c.previous == shown) {
      known = true;
      parts = c.changed;
    }
  }
  // The page has no picture yet, is further behind than the history reaches, or the size changed:
  // one part covers everything.
  if (!known) return {{0, 0, frame.width, frame.height}};
  return mergedRects(parts, frame.width, frame.height);
}

// Lets many waiting moves share one application. If moves 1, 2 and 3 are in before the main thread
// turns, the first task applies the position of move 3, marks all three done and wakes their
// threads; the other two tasks then find nothing to do.
HttpResponse SimulatorGate::move(Point point) {
  std::unique_lock lock(mutex_);
  latestMove_ = point;
  const std::uint64_t ticket = ++movesTaken_;
  // The posted task takes the same mutex, so it must be free before the task can run.
  lock.unlock();
  // Each move asks the main thread to apply the newest position; one that
  // finds it applied already (by an earlier move's turn) does nothing.
  post_([this, alive = std::weak_ptr<char>(alive_)] {
    if (alive.expired()) return;
    SimulatorEvent e;
    e.kind = SimulatorEvent::Kind::Move;
    std::uint64_t taken;
    {
      std::lock_guard held(mutex_);
      if (movesDone_ == movesTaken_) return;
      e.point = latestMove_;
      // Remembers which moves this position covers. One arriving while the backend works gets a
      // higher ticket and is left to its own task.
      taken = movesTaken_;
    }
    // Called without the mutex: a `publish` from within the backend would lock it again and
    // deadlock.
    SimulatorReply r = backend_.apply(e);
    const std::uint64_t version = backend_.version();
    {
      std::lock_guard held(mutex_);
      movesDone_ = taken;
      moveReply_ = {r, version};
    }
    movesApplied_.notify_all();
  });
  lock.lock();
  // The condition is tested before sleeping, so a task that finished before this thread locked
  // again is not missed. After a timeout the move may still be applied later.
  if (!movesApplied_.wait_for(lock, std::chrono::seconds(10), [&] { return movesDone_ >= ticket; }))
    return error(503, "the session is not answering");
  // Merged moves share the reply of the newest application, copied while the mutex is still held.
  const auto [reply, version] = moveReply_;
  if (reply.status != 200) return error(reply.status, reply.message);
  return {200, "application/json", jsonText(nlohmann::json{{"ok", true}, {"version", version}}) + "\n", {}, {}};
}

}  // namespace vl::app
