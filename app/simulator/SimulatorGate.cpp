#include "app/simulator/SimulatorGate.h"

#include <arpa/inet.h>

#include <cmath>
#include <future>
#include <random>

#include "app/simulator/SimulatorPage.h"

namespace vl::app {

namespace {

constexpr const char* kCookie = "vl_session_";
constexpr std::size_t kMaxText = 256;
constexpr double kMaxCoordinate = 10000;
// Clients whose allowance is remembered; beyond this the idle ones are forgotten.
constexpr std::size_t kMaxClients = 4096;

HttpResponse error(int status, const std::string& message) {
  return {status, "application/json", nlohmann::json{{"error", message}}.dump() + "\n", {}};
}

bool sameSecret(const std::string& a, const std::string& b) {
  if (a.size() != b.size() || a.empty()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

std::string cookieValue(const std::string& cookies, const std::string& name) {
  std::size_t pos = 0;
  while (pos < cookies.size()) {
    std::size_t end = cookies.find(';', pos);
    if (end == std::string::npos) end = cookies.size();
    std::string part = cookies.substr(pos, end - pos);
    part.erase(0, part.find_first_not_of(' '));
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
  unsigned char buf[16];
  return inet_pton(AF_INET, name.c_str(), buf) == 1 || inet_pton(AF_INET6, name.c_str(), buf) == 1;
}

// "name:port" or "[v6]:port" into the name (without brackets) and the port text.
std::pair<std::string, std::string> splitHost(const std::string& host) {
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
  if (options_.token.empty()) options_.token = randomToken();
}

std::string SimulatorGate::cookieName() const { return kCookie + std::to_string(options_.port); }

std::string SimulatorGate::address(const std::string& host) const {
  return "http://" + host + ":" + std::to_string(options_.port) + "/?token=" + options_.token;
}

std::string SimulatorGate::randomToken() {
  std::random_device random;
  std::string token;
  static const char* digits = "0123456789abcdef";
  for (int i = 0; i < 32; ++i) token += digits[random() % 16];
  return token;
}

template <class F>
auto SimulatorGate::onMain(F f) -> std::optional<decltype(f())> {
  using R = decltype(f());
  auto slot = std::make_shared<std::promise<R>>();
  std::future<R> result = slot->get_future();
  post_([slot, f]() mutable { slot->set_value(f()); });
  if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) return std::nullopt;
  return result.get();
}

bool SimulatorGate::takeRequest(const std::string& client) {
  std::lock_guard lock(mutex_);
  const auto now = std::chrono::steady_clock::now();
  if (allowances_.size() >= kMaxClients && !allowances_.count(client)) {
    // A full bucket again after this long: forgetting such a client changes nothing.
    const auto refilled = std::chrono::duration<double>(options_.burst / options_.requestsPerSecond);
    std::erase_if(allowances_, [&](const auto& entry) { return now - entry.second.last > refilled; });
    if (allowances_.size() >= kMaxClients) allowances_.clear();
  }
  auto [it, fresh] = allowances_.try_emplace(client, Allowance{options_.burst, now});
  Allowance& a = it->second;
  if (!fresh) {
    const double seconds = std::chrono::duration<double>(now - a.last).count();
    a.left = std::min(options_.burst, a.left + seconds * options_.requestsPerSecond);
    a.last = now;
  }
  if (a.left < 1) return false;
  a.left -= 1;
  return true;
}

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
  return isWildcard(options_.bindAddress) && isAddressLiteral(name);
}

HttpResponse SimulatorGate::handle(const HttpRequest& request) {
  if (request.body.size() > options_.maxBody)
    return error(413, "request body over " + std::to_string(options_.maxBody) + " bytes");
  const std::string host = request.header("host");
  if (!hostAllowed(host))
    return error(421, "this server does not answer for host \"" + host +
                          "\"; open the address it printed (another name: serve --allow-host NAME)");
  // Browsers name the page a request comes from: only this server's own.
  const std::string origin = request.header("origin");
  if (!origin.empty() && origin != "http://" + host) return error(403, "requests from " + origin + " are refused");

  const bool known = request.path == "/" || request.path == "/api/state" || request.path == "/api/screen.png" ||
                     request.path == "/api/event";
  if (!known) return error(404, "no such address: " + request.path + " (the simulator's page is at /)");
  const std::string method = request.path == "/api/event" ? "POST" : "GET";
  if (request.method != method) {
    HttpResponse r = error(405, request.path + " takes " + method);
    r.headers.emplace_back("Allow", method);
    return r;
  }
  if (request.path == "/") return page(request);
  if (!sameSecret(request.header("x-session-token"), options_.token))
    return error(403, "missing or wrong session token: open the address the server printed");
  if (!takeRequest(request.client)) return error(429, "too many requests; slow down");
  if (request.path == "/api/event") {
    std::uint64_t newest;
    {
      std::lock_guard lock(mutex_);
      newest = newestTab_;
    }
    if (request.header("x-tab") != std::to_string(newest))
      return error(409, "a newer tab drives this session; this one only watches (reload it to drive from here)");
    return event(request);
  }
  if (request.path == "/api/screen.png") return screen();
  auto state = onMain([this] { return backend_.state(); });
  if (!state) return error(503, "the session is not answering");
  {
    std::lock_guard lock(mutex_);
    (*state)["drivingTab"] = newestTab_;
  }
  return {200, "application/json", state->dump() + "\n", {{"Cache-Control", "no-store"}}};
}

HttpResponse SimulatorGate::openThePrintedAddress() const {
  return {403, "text/html; charset=utf-8",
          "<!doctype html><meta charset=\"utf-8\"><title>velumine-prefs simulator</title>\n"
          "<p>This is the simulator that <code>velumine-prefs serve</code> runs. To use it, open the address it "
          "printed: that one carries the session's token.</p>\n",
          {{"Cache-Control", "no-store"}}};
}

HttpResponse SimulatorGate::page(const HttpRequest& request) {
  const bool holdsToken = sameSecret(request.queryToken, options_.token) ||
                          sameSecret(cookieValue(request.header("cookie"), cookieName()), options_.token);
  if (!holdsToken) return openThePrintedAddress();
  if (!takeRequest(request.client)) return error(429, "too many requests; slow down");
  std::uint64_t tab;
  {
    std::lock_guard lock(mutex_);
    tab = ++newestTab_;
  }
  HttpResponse r{200, "text/html; charset=utf-8", simulatorPage(options_.token, tab), {}};
  r.headers.emplace_back("Set-Cookie", cookieName() + "=" + options_.token + "; HttpOnly; SameSite=Strict; Path=/");
  r.headers.emplace_back("Cache-Control", "no-store");
  r.headers.emplace_back("Content-Security-Policy",
                         "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; "
                         "img-src blob:; connect-src 'self'; frame-ancestors 'none'");
  r.headers.emplace_back("X-Frame-Options", "DENY");
  return r;
}

Result<SimulatorEvent> SimulatorGate::parseEvent(const std::string& body) {
  nlohmann::json j = nlohmann::json::parse(body, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    return Failure{"an event is a JSON object"};
  }
  auto type = j.find("type");
  if (type == j.end() || !type->is_string()) {
    return Failure{"an event needs a \"type\": down, move, up, scroll, text, key, back, button or device"};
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
  if (t == "back") {
    e.kind = SimulatorEvent::Kind::Back;
    return e;
  }
  if (t == "button") {
    auto it = j.find("index");
    if (it == j.end() || !it->is_number_integer() || it->get<long>() < 0 || it->get<long>() > 100) {
      return Failure{"a button event needs the button's \"index\""};
    }
    e.kind = SimulatorEvent::Kind::Button;
    e.index = it->get<long>();
    return e;
  }
  if (t == "device") {
    auto s = text("name");
    if (!s) {
      return Failure{"a device event needs a \"name\": iphone, iphone6plus or ipad"};
    }
    e.kind = SimulatorEvent::Kind::Device;
    e.text = *s;
    return e;
  }
  return Failure{"unknown event type \"" + t + "\""};
}

HttpResponse SimulatorGate::event(const HttpRequest& request) {
  auto e = parseEvent(request.body);
  if (!e.ok()) return error(400, e.reason());
  auto reply = onMain([this, ev = *e] {
    SimulatorReply r = backend_.apply(ev);
    return std::make_pair(r, backend_.version());
  });
  if (!reply) return error(503, "the session is not answering");
  if (reply->first.status != 200) return error(reply->first.status, reply->first.message);
  return {200, "application/json", nlohmann::json{{"ok", true}, {"version", reply->second}}.dump() + "\n", {}};
}

HttpResponse SimulatorGate::screen() {
  std::uint64_t version = backend_.version();
  {
    std::lock_guard lock(mutex_);
    if (version == cachedVersion_ && !cachedPng_.empty())
      return {200, "image/png", cachedPng_, {{"Cache-Control", "no-store"}}};
  }
  auto png = onMain([this] { return std::make_pair(backend_.version(), backend_.screenPng()); });
  if (!png) return error(503, "the session is not answering");
  std::lock_guard lock(mutex_);
  cachedVersion_ = png->first;
  cachedPng_ = png->second;
  return {200, "image/png", cachedPng_, {{"Cache-Control", "no-store"}, {"X-Screen-Version", std::to_string(png->first)}}};
}

}  // namespace vl::app
