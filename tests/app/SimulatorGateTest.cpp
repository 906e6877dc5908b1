/*
 * Checks the behaviour of a SimulatorGate by handing it HttpRequest values built in memory and
 * reading back the status, headers and body, together with the events that arrive at a recording
 * backend. Event streams are tested by publishing to the gate and then calling next on the stream
 * from the response. Within a test, state carries over from call to call: tab numbers, the
 * recorded events, a client's allowance and what a stream last sent, so the order of the
 * statements matters. Each test gets a fresh fixture, so nothing carries over between tests.
 */
#include "app/simulator/SimulatorGate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <regex>
#include <thread>

#include "app/simulator/SimulatorPage.h"
#include "host/foundation/Clock.h"
#include "host/ui/HostEnvironment.h"
#include "tests/support/Png.h"

namespace vl::app {
namespace {

// Stands in for the session: it keeps each event that gets through the gate, in order, so a test
// can tell a refused request (nothing recorded) from an accepted one (one more entry). It refuses
// nothing itself, so a 4xx in these tests is the gate's own answer.
class FakeBackend : public SimulatorBackend {
 public:
  SimulatorReply apply(const SimulatorEvent& e) override {
    events.push_back(e);
    // A new version per applied event, as if each one changed the state: starting at 1, two events
    // give 3.
    ++version_;
    return {};
  }
  nlohmann::json state() override { return {{"version", version_}}; }
  std::uint64_t version() const override { return version_; }

  std::vector<SimulatorEvent> events;
  std::uint64_t version_ = 1;
};

// GoogleTest builds one of these per test, so the gate starts with no tab served and the backend
// with no events.
class SimulatorGateTest : public ::testing::Test {
 protected:
  // Called both to build gates and to look up the expected token, so it has to return the same
  // values on each call. The port shows up again as literal text in the Host headers, the cookie
  // names and the printed address, which must change along with it.
  SimulatorGate::Options options() {
    SimulatorGate::Options o;
    o.port = 8765;
    o.token = "0123456789abcdef0123456789abcdef";
    return o;
  }
  // Builds a request that passes the host, token and tab checks of a fresh gate. Tests then erase
  // or overwrite one header at a time, so a refusal can be put down to that one change.
  HttpRequest request(std::string method, std::string path, std::string body = {}) {
    // The braces fill the fields by position, so this line depends on their order in HttpRequest.
    HttpRequest r{std::move(method), std::move(path), {{"host", "127.0.0.1:8765"}}, std::move(body), "127.0.0.1"};
    r.headers["x-session-token"] = options().token;
    // Matches the driving tab of 0 that the gate reports until a page is served. A test that
    // visits the page first must set 1, 2 and so on itself, or its events get 409.
    r.headers["x-tab"] = "0";  // no page served yet: the token alone drives
    return r;
  }
  // Declared before the gate because members are built in this order and destroyed in reverse: the
  // gate works on this very object, which has to exist for as long as the gate does.
  FakeBackend backend;
  // The runner calls each task at once on the calling thread, so when handle returns the event is
  // already in backend.events and no test has to wait for it.
  SimulatorGate gate{options(), backend, [](std::function<void()> task) { task(); }};
};

// An unknown path gives 404, while a known path with the wrong method gives 405. The last case
// shows that dot segments are not resolved: the path ends in a real route, yet it counts as
// unknown.
TEST_F(SimulatorGateTest, UnknownRoutesAndMethodsGetA4xxWithAMessage) {
  HttpResponse r = gate.handle(request("GET", "/etc/passwd"));
  EXPECT_EQ(r.status, 404);
  EXPECT_NE(r.body.find("no such address"), std::string::npos);
  EXPECT_EQ(gate.handle(request("GET", "/api/event")).status, 405);
  EXPECT_EQ(gate.handle(request("DELETE", "/")).status, 405);
  EXPECT_EQ(gate.handle(request("GET", "/../../api/state")).status, 404);
}

TEST_F(SimulatorGateTest, MalformedEventsAreRefusedBeforeTheSession) {
  // Each body breaks one rule: not JSON, not an object, a missing or unknown type, or a field that
  // is absent, of the wrong JSON type or out of range. 1e308 is a finite double, so a check for
  // infinity alone would let it pass. "Ocean" is refused here and "ocean" accepted below, so
  // sample names are matched by case.
  const char* bodies[] = {"", "not json", "[]", "{}", R"({"type":7})", R"({"type":"jump"})",
                          R"({"type":"down","x":"1","y":2})", R"({"type":"down","x":1})",
                          R"({"type":"move","x":1e308,"y":2})", R"({"type":"key","key":"F1"})",
                          R"({"type":"text","text":""})", R"({"type":"button","index":-1})",
                          R"({"type":"button","index":1.5})", R"({"type":"device"})",
                          R"({"type":"orientation"})", R"({"type":"orientation","name":"upside-down"})",
                          R"({"type":"scroll","x":1,"y":2})", R"({"type":"scroll","x":1,"y":2,"dy":"9"})",
                          R"({"type":"back","via":"Tab"})", R"({"type":"back","via":1})",
                          R"({"type":"preview"})", R"({"type":"preview","name":"home"})",
                          R"({"type":"preview-size","width":300})", R"({"type":"preview-size","width":0,"height":9})",
                          R"({"type":"preview-size","width":300,"height":1e9})",
                          R"({"type":"screen-scale"})", R"({"type":"screen-scale","scale":0})",
                          R"({"type":"screen-scale","scale":-1})", R"({"type":"screen-scale","scale":"2"})",
                          R"({"type":"screen-scale","scale":17})",

                          // Only a sample goes as an event: a file's name here would be opened by no one.
                          R"({"type":"artwork"})", R"({"type":"artwork","name":"Ocean"})",
                          R"({"type":"artwork","name":"cover.png"})"};
  for (const char* body : bodies) {
    SCOPED_TRACE(body);
    HttpResponse r = gate.handle(request("POST", "/api/event", body));
    EXPECT_EQ(r.status, 400);
    EXPECT_NE(r.body.find("error"), std::string::npos);
  }
  // Nothing clears the list inside the loop, so one look here covers all the bodies above.
  EXPECT_TRUE(backend.events.empty());
  EXPECT_EQ(gate.handle(request("POST", "/api/event", R"({"type":"down","x":10,"y":20.5})")).status, 200);
  // From here on each accepted event adds exactly one entry. The size is asserted, not just
  // expected, because indexing past the end of the vector would be undefined behaviour.
  ASSERT_EQ(backend.events.size(), 1u);
  // Fractions such as 20.5, 270.5 and 0.875 have exact binary forms, so plain equality is enough
  // here and below.
  EXPECT_EQ(backend.events[0].point.y, 20.5);
  EXPECT_EQ(gate.handle(request("POST", "/api/event", R"({"type":"orientation","name":"landscape"})")).status, 200);
  ASSERT_EQ(backend.events.size(), 2u);
  EXPECT_EQ(backend.events[1].kind, SimulatorEvent::Kind::Orientation);
  EXPECT_EQ(backend.events[1].text, "landscape");
  EXPECT_EQ(gate.handle(request("POST", "/api/event", R"({"type":"cancel"})")).status, 200);
  ASSERT_EQ(backend.events.size(), 3u);
  EXPECT_EQ(backend.events[2].kind, SimulatorEvent::Kind::Cancel);
  // What went back is said, so the session can say it too.
  EXPECT_EQ(gate.handle(request("POST", "/api/event", R"({"type":"back","via":"Escape"})")).status, 200);
  ASSERT_EQ(backend.events.size(), 4u);
  EXPECT_EQ(backend.events[3].kind, SimulatorEvent::Kind::Back);
  EXPECT_EQ(backend.events[3].text, "Escape");
  EXPECT_EQ(gate.handle(request("POST", "/api/event", R"({"type":"preview","name":"music"})")).status, 200);
  ASSERT_EQ(backend.events.size(), 5u);
  EXPECT_EQ(backend.events[4].kind, SimulatorEvent::Kind::Preview);
  EXPECT_EQ(backend.events[4].text, "music");
  EXPECT_EQ(gate.handle(request("POST", "/api/event", R"({"type":"preview-size","width":152,"height":270.5})")).status, 200);
  ASSERT_EQ(backend.events.size(), 6u);
  EXPECT_EQ(backend.events[5].kind, SimulatorEvent::Kind::PreviewSize);
  EXPECT_EQ(backend.events[5].size.height, 270.5);
  EXPECT_EQ(gate.handle(request("POST", "/api/event", R"({"type":"artwork","name":"ocean"})")).status, 200);
  ASSERT_EQ(backend.events.size(), 7u);
  EXPECT_EQ(backend.events[6].kind, SimulatorEvent::Kind::Artwork);
  EXPECT_EQ(backend.events[6].text, "ocean");
  EXPECT_EQ(gate.handle(request("POST", "/api/event", R"({"type":"screen-scale","scale":0.875})")).status, 200);
  ASSERT_EQ(backend.events.size(), 8u);
  EXPECT_EQ(backend.events[7].kind, SimulatorEvent::Kind::ScreenScale);
  EXPECT_EQ(backend.events[7].scale, 0.875);
}

// A picked PNG: refused for what its head says before its body is read, and
// for its bytes as a file's would be, before the session sees it.
TEST_F(SimulatorGateTest, APickedArtworkIsCheckedAsAFileIsBeforeTheSessionGetsIt) {
  const auto upload = [&](std::string name, std::string bytes) {
    HttpRequest r = request("POST", "/api/artwork", std::move(bytes));
    r.queryName = std::move(name);
    // Measured on r.body because bytes has been moved from by now. Cases that need a wrong or
    // absent length change this header afterwards.
    r.headers["content-length"] = std::to_string(r.body.size());
    return r;
  };
  const std::string png = test::pngBytes(40, 30);
  // One refusal, tried twice: with the head alone through refuseBeforeBody, and whole through
  // handle. Where the head settles it, both must give the same status.
  struct Case {
    const char* what;
    HttpRequest request;
    int status;
    std::string says;
    bool beforeBody = true;  // settled by the head alone
  };
  // The lines after the table adjust the first four rows by index, so a new row belongs after
  // those four, or the indexes have to move with it.
  std::vector<Case> cases = {
      {"no token", upload("cover.png", png), 403, "session token"},
      {"an older tab", upload("cover.png", png), 409, "a newer tab drives"},
      {"too large, by its Content-Length", upload("big.png", ""), 413,
       "cannot use big.png as artwork: larger than 32 MiB"},
      {"no Content-Length", upload("cover.png", png), 411, "Content-Length"},
      {"not a PNG", upload("notes.png", "just words"), 400, "cannot use notes.png as artwork: not a PNG file", false},
      {"cut short", upload("cut.png", png.substr(0, png.size() / 2)), 400, "a damaged PNG file", false},
      {"no name", upload("", png), 400, "names its file", false},
      {"a path for a name", upload("../cover.png", png), 400, "names its file", false},
      {"a GET", request("GET", "/api/artwork"), 405, "takes POST"},
  };
  cases[0].request.headers.erase("x-session-token");
  // No page has been served, so the driving tab is 0 and any other number counts as a tab that
  // does not drive.
  cases[1].request.headers["x-tab"] = "7";
  // One byte over the limit, claimed in the header while the body stays empty, so the refusal can
  // come from the stated length alone and no such body has to be built.
  cases[2].request.headers["content-length"] = std::to_string(Artwork::kMaxBytes + 1);
  cases[3].request.headers.erase("content-length");
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The body is dropped but Content-Length still states its size, which is what a server knows
    // before it has read the body.
    HttpRequest head = c.request;
    head.body.clear();
    // An empty optional means the body may be read. It does not mean the request will be accepted:
    // the rows with beforeBody false pass here and are refused by handle.
    std::optional<HttpResponse> early = gate.refuseBeforeBody(head);
    EXPECT_EQ(early.has_value(), c.beforeBody);
    if (early) {
      EXPECT_EQ(early->status, c.status);
    }
    if (c.status == 411) continue;  // `handle` takes a body already read
    HttpResponse r = gate.handle(c.request);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.body.find(c.says), std::string::npos) << r.body;
  }
  EXPECT_TRUE(backend.events.empty());
  // A body larger than its own limit is refused however it came; the events' limit is their own.
  SimulatorGate::Options small = options();
  // One byte less than the picture, so the same PNG that the fixture's gate accepts further down
  // is just too large for this one.
  small.maxArtworkBody = png.size() - 1;
  SimulatorGate tight(small, backend, [](std::function<void()> task) { task(); });
  // With no Content-Length to go by, handle has to measure the body it was given.
  HttpRequest unsaid = upload("cover.png", png);
  unsaid.headers.erase("content-length");
  EXPECT_EQ(tight.handle(unsaid).status, 413);
  // More than an event may hold is well within a picture's limit, and the reverse.
  EXPECT_FALSE(gate.refuseBeforeBody(upload("cover.png", std::string(5000, 'x'))));
  // The two limits are shown with the same number: 5000 bytes pass as artwork, although they are
  // no PNG, because the head check does not look at the content, and 5000 bytes announced for an
  // event give 413.
  HttpRequest event = request("POST", "/api/event");
  event.headers["content-length"] = "5000";
  EXPECT_EQ(gate.refuseBeforeBody(event)->status, 413);
  EXPECT_TRUE(backend.events.empty());

  HttpRequest good = upload("cover.png", png);
  EXPECT_FALSE(gate.refuseBeforeBody(good));
  ASSERT_EQ(gate.handle(good).status, 200);
  ASSERT_EQ(backend.events.size(), 1u);
  // A reference into the backend's vector: handling another event while it is in use could
  // reallocate the vector and leave it dangling.
  const SimulatorEvent& e = backend.events[0];
  EXPECT_EQ(e.kind, SimulatorEvent::Kind::ArtworkFile);
  ASSERT_TRUE(e.artwork);
  EXPECT_EQ(e.artwork->name(), "cover.png");
  EXPECT_FALSE(e.artwork->isSample());
  // The 40 comes from the call to pngBytes above, so the event carries the picture itself and not
  // just its name.
  EXPECT_EQ(e.artwork->image()->pixelWidth(), 40);
}

// A request without an Origin header is accepted, as the other tests rely on, but one that is
// present must name the gate's own address. A wrong token or origin gives 403, a wrong host 421.
TEST_F(SimulatorGateTest, EveryCallNeedsTheTokenAndOurOwnOrigin) {
  HttpRequest r = request("POST", "/api/event", R"({"type":"back"})");
  r.headers.erase("x-session-token");
  EXPECT_EQ(gate.handle(r).status, 403);
  // The same length as the real token and different in the last character only, so comparing
  // lengths or a prefix would not be enough to refuse it.
  r.headers["x-session-token"] = "0123456789abcdef0123456789abcdee";
  EXPECT_EQ(gate.handle(r).status, 403);
  r = request("POST", "/api/event", R"({"type":"back"})");
  r.headers["origin"] = "http://evil.example";
  EXPECT_EQ(gate.handle(r).status, 403);
  r.headers["origin"] = "http://127.0.0.1:8765";
  EXPECT_EQ(gate.handle(r).status, 200);
  // The origin is removed and the token is still right, which leaves the host as the one thing
  // wrong.
  r.headers["host"] = "evil.example:8765";  // a rebound name
  r.headers.erase("origin");
  EXPECT_EQ(gate.handle(r).status, 421);
  // Five requests were sent, and the one with the gate's own origin is the only one that reached
  // the backend.
  EXPECT_EQ(backend.events.size(), 1u);
}

// A visit is let in by the token in the query or by the cookie named after the port. Each page
// served takes the next tab number, starting at 1, and events from a lower number then get 409.
TEST_F(SimulatorGateTest, ThePageNeedsThePrintedAddressAndTheNewestTabDrives) {
  EXPECT_EQ(gate.address("127.0.0.1"), "http://127.0.0.1:8765/?token=" + options().token);
  HttpRequest visit = request("GET", "/");
  visit.headers.erase("x-session-token");
  // A link preview, an image tag elsewhere, another port's cookie: a short page, and nothing claimed.
  for (const char* cookie : {"", "vl_session_9999=0123456789abcdef0123456789abcdef", "vl_session_8765=wrong"}) {
    SCOPED_TRACE(cookie);
    visit.headers["cookie"] = cookie;
    HttpResponse refused = gate.handle(visit);
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.contentType, "text/html; charset=utf-8");
    EXPECT_NE(refused.body.find("open the address it printed"), std::string::npos);
    // This caller has shown no valid token, so the refusal must not hand it out.
    EXPECT_EQ(refused.body.find(options().token), std::string::npos);
  }
  visit.headers.erase("cookie");
  // The cookie was just erased, so the token in the query is the only thing that lets this visit
  // in.
  visit.queryToken = options().token;
  HttpResponse first = gate.handle(visit);
  ASSERT_EQ(first.status, 200);
  EXPECT_NE(first.body.find(options().token), std::string::npos);
  bool cookieSet = false;
  // rfind with position 0 tests for a prefix. The semicolon in it makes sure that the token ends
  // there and that attributes follow.
  for (const auto& [name, value] : first.headers)
    cookieSet |= name == "Set-Cookie" && value.rfind("vl_session_8765=" + options().token + ";", 0) == 0;
  EXPECT_TRUE(cookieSet);
  // A second tab, by the cookie: both watch, the newest drives.
  visit.queryToken.clear();
  // Another cookie comes first, so the gate has to pick its own out of the list and not compare
  // the header as a whole.
  visit.headers["cookie"] = "a=b; vl_session_8765=" + options().token;
  ASSERT_EQ(gate.handle(visit).status, 200);
  // The two served visits were given 1 and 2. Had any of the three refused visits claimed a tab,
  // these numbers would be higher and the checks below would fail.
  HttpRequest tap = request("POST", "/api/event", R"({"type":"back"})");
  tap.headers["x-tab"] = "1";
  EXPECT_EQ(gate.handle(tap).status, 409);
  tap.headers["x-tab"] = "2";
  EXPECT_EQ(gate.handle(tap).status, 200);
  // This request still says tab 0 and is answered: reading the state is open to a tab that does
  // not drive.
  EXPECT_EQ(nlohmann::json::parse(gate.handle(request("GET", "/api/state")).body)["drivingTab"], 2);
  EXPECT_EQ(backend.events.size(), 1u);
}

// The page's JSON config, as its script reads it.
nlohmann::json pageConfig(const std::string& html) {
  // Matched letter for letter, so a change to the order or spacing of these attributes in the
  // page's template has to be made here too.
  const std::string open = "<script type=\"application/json\" id=\"config\">";
  const std::size_t from = html.find(open);
  // Becomes a JSON null, which fails the callers' is_object check with a message instead of
  // throwing.
  if (from == std::string::npos) return nullptr;
  const std::size_t start = from + open.size();
  // Cuts at the first closing script tag, as a browser does, which is what the escaping check
  // relies on. The last argument turns exceptions off: bad text gives a discarded value, which is
  // not an object either.
  return nlohmann::json::parse(html.substr(start, html.find("</script>", start) - start), nullptr, false);
}

// Names are compared by case and the first match wins. An absent header gives the same empty
// string as a header with no value.
std::string header(const HttpResponse& r, const std::string& name) {
  for (const auto& [n, v] : r.headers)
    if (n == name) return v;
  return {};
}

TEST_F(SimulatorGateTest, ThePageCarriesTheServersPartAndRunsOnlyItsOwnFiles) {
  HttpRequest visit = request("GET", "/");
  visit.queryToken = options().token;
  const HttpResponse page = gate.handle(visit);
  ASSERT_EQ(page.status, 200);
  const nlohmann::json config = pageConfig(page.body);
  ASSERT_TRUE(config.is_object()) << page.body;
  EXPECT_EQ(config["token"], options().token);
  EXPECT_EQ(config["tab"], 1);
  // value falls back to 0.0 when the key is missing, so an absent number fails the same check as a
  // zero one.
  for (const char* number : {"border", "margin", "smallestScale"})
    EXPECT_GT(config["screen"].value(number, 0.0), 0) << number;
  // No script written into the page runs: only files served from here do.
  const std::string policy = header(page, "Content-Security-Policy");
  EXPECT_NE(policy.find("script-src 'self'"), std::string::npos) << policy;
  EXPECT_EQ(policy.find("unsafe-inline"), std::string::npos) << policy;
  // Captures the attributes of each script tag. A tag passes if it loads a file through src or
  // holds JSON data, which a browser does not run.
  const std::regex scriptTag("<script([^>]*)>");
  for (auto it = std::sregex_iterator(page.body.begin(), page.body.end(), scriptTag); it != std::sregex_iterator(); ++it) {
    const std::string attributes = (*it)[1];
    EXPECT_TRUE(attributes.find("src=") != std::string::npos ||
                attributes.find("type=\"application/json\"") != std::string::npos)
        << "a script written into the page: " << attributes;
  }

  // What the server writes into the page cannot end its script element early.
  const nlohmann::json odd = pageConfig(simulatorPage("</script><script>alert(1)</script>", 2));
  // Written as it stands, the token would close the element early; pageConfig would then cut the
  // JSON short and return something that is no object. Getting the same text back below shows that
  // the escaping loses nothing.
  ASSERT_TRUE(odd.is_object());
  EXPECT_EQ(odd["token"], "</script><script>alert(1)</script>");
}

TEST_F(SimulatorGateTest, EveryFileThePageLoadsIsServedByTheCookieWithItsTypeAndClaimsNoTab) {
  HttpRequest visit = request("GET", "/");
  visit.queryToken = options().token;
  const HttpResponse page = gate.handle(visit);
  ASSERT_EQ(page.status, 200);
  // Carries the cookie and no token header, as a browser sends when it loads a page's scripts and
  // styles.
  HttpRequest load = request("GET", "/");
  load.headers.erase("x-session-token");
  load.headers["cookie"] = "vl_session_8765=" + options().token;
  // The files the page names, and the modules those import, followed through.
  std::vector<std::string> names, toLoad;
  // The first group takes names from src and href attributes under /page/, the second from imports
  // written as from "./name" in double quotes; other forms of import are not followed. The raw
  // string needs the delimiter re because the pattern itself contains a parenthesis followed by a
  // quote.
  const std::regex named(R"re((?:src|href)="/page/([\w.-]+)"|from "\./([\w.-]+)")re");
  auto follow = [&](const std::string& body) {
    for (auto it = std::sregex_iterator(body.begin(), body.end(), named); it != std::sregex_iterator(); ++it) {
      const std::string name = (*it)[1].matched ? (*it)[1] : (*it)[2];
      // Names already seen are skipped, so modules that import each other do not keep the loop
      // going for ever.
      if (std::find(names.begin(), names.end(), name) != names.end()) continue;
      names.push_back(name);
      toLoad.push_back("/page/" + name);
    }
  };
  follow(page.body);
  int scripts = 0, styles = 0;
  // A work list: each file fetched may add more names through follow. It is taken from the back,
  // as the order makes no difference to the checks.
  while (!toLoad.empty()) {
    load.path = toLoad.back();
    toLoad.pop_back();
    SCOPED_TRACE(load.path);
    const HttpResponse r = gate.handle(load);
    ASSERT_EQ(r.status, 200) << r.body;
    const bool script = load.path.ends_with(".js");
    scripts += script;
    styles += load.path.ends_with(".css");
    // Anything that is not a .js file is expected to be a stylesheet, so a page that starts to
    // load another kind of file needs a new case here.
    EXPECT_EQ(r.contentType, script ? "text/javascript; charset=utf-8" : "text/css; charset=utf-8");
    EXPECT_EQ(header(r, "X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(header(r, "Cache-Control"), "no-store");
    EXPECT_FALSE(header(r, "Content-Security-Policy").empty());
    follow(r.body);
  }
  EXPECT_GT(scripts, 1) << "the page's script is in modules of its own";
  EXPECT_EQ(styles, 1);
  // Loading the files claimed no tab: the page the first visit served still drives.
  HttpRequest tap = request("POST", "/api/event", R"({"type":"back"})");
  tap.headers["x-tab"] = "1";
  EXPECT_EQ(gate.handle(tap).status, 200);

  // The cookie is checked on files that do exist, giving 403. With a good cookie, a name outside
  // the served set gives 404, even for the template, and a wrong method 405.
  struct Case {
    const char* what;
    std::string method, path, cookie;
    int status;
  } cases[] = {
      {"no cookie", "GET", "/page/main.js", "", 403},
      {"another port's cookie", "GET", "/page/main.js", "vl_session_9999=" + options().token, 403},
      {"a wrong token", "GET", "/page/style.css", "vl_session_8765=wrong", 403},
      {"the page's template, unfilled", "GET", "/page/index.html", load.headers["cookie"], 404},
      {"a file the page does not have", "GET", "/page/other.js", load.headers["cookie"], 404},
      {"out of the folder", "GET", "/page/../api/state", load.headers["cookie"], 404},
      {"a file posted to", "POST", "/page/main.js", load.headers["cookie"], 405},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HttpRequest r = request(c.method, c.path);
    r.headers.erase("x-session-token");
    r.headers["cookie"] = c.cookie;
    const HttpResponse refused = gate.handle(r);
    EXPECT_EQ(refused.status, c.status);
    // Refused files answer in JSON, unlike the page itself, whose refusal is HTML because a person
    // may be looking at it.
    EXPECT_EQ(refused.contentType, "application/json");
  }
}

// Bound to loopback, the loopback names pass. Bound to all interfaces, localhost and the machine's
// own addresses pass as well. Bound to one address, that address passes and loopback does not.
// Names in allowedHosts are accepted in the last two cases, and the port has to match as well.
TEST_F(SimulatorGateTest, OnlyTheBoundAddressAndAllowedNamesPassTheHostCheck) {
  struct Case {
    const char* bind;
    const char* host;
    int status;
  } cases[] = {
      {"127.0.0.1", "127.0.0.1:8765", 200}, {"127.0.0.1", "localhost:8765", 200},
      {"127.0.0.1", "[::1]:8765", 200},     {"127.0.0.1", "127.0.0.1:9999", 421},
      {"127.0.0.1", "evil.example:8765", 421}, {"127.0.0.1", "", 421},
      {"0.0.0.0", "192.168.1.5:8765", 200}, {"0.0.0.0", "[fe80::1]:8765", 200},
      {"0.0.0.0", "localhost:8765", 200},   {"0.0.0.0", "evil.example:8765", 421},  // a rebound name
      {"0.0.0.0", "mybox:8765", 200},       // named with --allow-host
      {"0.0.0.0", "10.9.9.9:8765", 421},    {"0.0.0.0", "[2001:db8::1]:8765", 421},  // not this machine's
      {"192.168.1.5", "192.168.1.5:8765", 200}, {"192.168.1.5", "127.0.0.1:8765", 421},
      {"192.168.1.5", "mybox:8765", 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.bind) + " " + c.host);
    SimulatorGate::Options o = options();
    o.bindAddress = c.bind;
    o.allowedHosts = {"mybox"};
    // Replaces the question to the operating system with a fixed answer, so the result does not
    // depend on the machine running the test. The IPv6 entry has no brackets although the Host
    // header does, so the gate must strip them before it asks.
    o.ownsAddress = [](const std::string& a) { return a == "192.168.1.5" || a == "fe80::1"; };
    SimulatorGate g(o, backend, [](std::function<void()> task) { task(); });
    HttpRequest r = request("GET", "/api/state");
    r.headers["host"] = c.host;
    HttpResponse answer = g.handle(r);
    EXPECT_EQ(answer.status, c.status);
    EXPECT_FALSE(answer.body.empty()) << "every refusal says why";
  }
}

TEST_F(SimulatorGateTest, SizesAndRatesAreBounded) {
  EXPECT_EQ(gate.handle(request("POST", "/api/event", std::string(5000, ' '))).status, 413);
  SimulatorGate::Options o = options();
  o.requestsPerSecond = 1;
  o.burst = 3;
  SimulatorGate slow(o, backend, [](std::function<void()> task) { task(); });
  // Refused requests from anyone spend nothing: no host, no token.
  HttpRequest stranger = request("GET", "/api/state");
  stranger.client = "10.0.0.9";
  stranger.headers.erase("x-session-token");
  // Fifty is far more than the burst of 3, so if refusals were counted some of these would turn
  // into 429.
  for (int i = 0; i < 50; ++i) ASSERT_EQ(slow.handle(stranger).status, 403);
  // Each client has its own allowance: one that floods is slowed, the user is not.
  HttpRequest flood = request("GET", "/api/state");
  flood.client = "10.0.0.7";
  int refused = 0;
  // Adds 1 for each 429. Six requests against a burst of 3 leave three refused; no manual clock is
  // set here, so one may be refilled while the loop runs, which is why two are enough below.
  for (int i = 0; i < 6; ++i) refused += slow.handle(flood).status == 429;
  EXPECT_GE(refused, 2);
  EXPECT_EQ(slow.handle(request("GET", "/api/state")).status, 200);
}

TEST_F(SimulatorGateTest, AClientsAllowanceRefillsAsTheClockMovesUpToItsBurst) {
  // Time moves only through advance here, so the counts below are exact. The clock is declared
  // first because the host environment keeps a pointer to it.
  ManualClock clock;
  HostEnvironment host({.clock = &clock});
  SimulatorGate::Options o = options();
  o.requestsPerSecond = 2;
  o.burst = 3;
  SimulatorGate slow(o, backend, [](std::function<void()> task) { task(); });
  // The rows run in order on one gate, each starting from what the last left over. At 2 requests a
  // second one costs 500,000 us: after the burst of 3 is spent, 250,000 us give half a request and
  // nothing is granted, and another 250,000 us complete it and one is granted. A minute would give
  // 120 but is capped at 3.
  struct Case {
    std::int64_t advanceMicros;
    int asked, granted;
  } cases[] = {
      {0, 5, 3},           // a new client starts with its burst
      {0, 1, 0},           // and no time has passed
      {250'000, 1, 0},     // half a request's worth of time
      {250'000, 2, 1},     // the other half: one more, refusals spent nothing
      {60'000'000, 5, 3},  // a long pause refills to the burst, no further
  };
  for (const Case& c : cases) {
    clock.advance(c.advanceMicros);
    int granted = 0;
    for (int i = 0; i < c.asked; ++i) granted += slow.handle(request("GET", "/api/state")).status == 200;
    EXPECT_EQ(granted, c.granted) << "after " << c.advanceMicros << " us";
  }
}

TEST_F(SimulatorGateTest, AStreamSendsEachPublicationAndTheNewestTabAndEndsWhenTheGateCloses) {
  HttpResponse opened = gate.handle(request("GET", "/api/events"));
  ASSERT_EQ(opened.status, 200);
  ASSERT_TRUE(opened.stream);
  EXPECT_EQ(opened.contentType, "text/event-stream");
  std::string out;
  const auto state = std::make_shared<const std::string>(R"({"page":"root"})");
  // The fields are, in order, version, state, picture, notification log and preview; the trailing
  // ones may be left out. A null means there is nothing of that kind to send.
  gate.publish({7, state, nullptr});
  ASSERT_TRUE(opened.stream->next(out));
  // A server-sent event is a data line closed by an empty line, so both newlines are part of the
  // format.
  EXPECT_EQ(out, "data: {\"drivingTab\":0,\"version\":7,\"state\":{\"page\":\"root\"}}\n\n");

  // Published from another thread while the stream waits: it wakes and sends it.
  std::thread publisher([&] { gate.publish({8, state, nullptr}); });
  // The same state was sent with version 7, so this message leaves it out. The check below also
  // relies on next replacing the text in out and not appending to it.
  const bool sent = opened.stream->next(out);
  // Joined before the assertion, because a failed ASSERT leaves the test at once, and destroying a
  // thread that has not been joined ends the whole program.
  publisher.join();
  ASSERT_TRUE(sent);
  EXPECT_NE(out.find("\"version\":8"), std::string::npos) << out;
  EXPECT_EQ(out.find("state"), std::string::npos) << "an unchanged state is not sent again: " << out;

  // A newer tab: older ones learn they only watch.
  HttpRequest open = request("GET", "/");
  open.queryToken = options().token;
  ASSERT_EQ(gate.handle(open).status, 200);
  // Nothing was published since the last message: the new tab alone is enough to give the stream
  // something to send.
  ASSERT_TRUE(opened.stream->next(out));
  EXPECT_NE(out.find("\"drivingTab\":1"), std::string::npos) << out;

  gate.close();
  // False tells the server that the stream is over. The gate stays closed, so a new stream is
  // turned away with 503.
  EXPECT_FALSE(opened.stream->next(out));
  EXPECT_EQ(gate.handle(request("GET", "/api/events")).status, 503);
}

TEST_F(SimulatorGateTest, AStreamSendsTheNotificationLogOnlyWhenItChanged) {
  const auto root = std::make_shared<const std::string>(R"({"page":"root"})");
  const auto other = std::make_shared<const std::string>(R"({"page":"other"})");
  const auto none = std::make_shared<const std::string>("[]");
  const auto posted = std::make_shared<const std::string>(R"([{"name":"n"}])");
  HttpResponse first = gate.handle(request("GET", "/api/events"));
  ASSERT_TRUE(first.stream);
  // The two flags say whether the message should carry the state and the log. Each is compared
  // with what this stream sent last, not with all it ever sent: the last row goes back to the
  // first state and log, and both are sent again.
  struct Case {
    const char* what;
    SimulatorPublication publication;
    bool state, log;
  } cases[] = {
      {"a new stream gets both", {1, root, nullptr, none}, true, true},
      {"a tap changed the state, no post arrived", {2, other, nullptr, none}, true, false},
      {"a post arrived", {3, other, nullptr, posted}, false, true},
      {"both changed", {4, root, nullptr, none}, true, true},
  };
  std::string out;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gate.publish(c.publication);
    ASSERT_TRUE(first.stream->next(out));
    EXPECT_EQ(out.find("\"state\":" + *c.publication.state) != std::string::npos, c.state) << out;
    EXPECT_EQ(out.find("\"notifications\":" + *c.publication.notifications) != std::string::npos, c.log) << out;
  }
  // A stream opened later starts with the log as it is now.
  HttpResponse later = gate.handle(request("GET", "/api/events"));
  ASSERT_TRUE(later.stream);
  ASSERT_TRUE(later.stream->next(out));
  // Nothing was published after this stream opened, so the empty log comes from the last
  // publication above.
  EXPECT_NE(out.find("\"notifications\":[]"), std::string::npos) << out;
}

TEST_F(SimulatorGateTest, AQuietStreamSaysItIsStillThereAndStreamsAreCappedPerClient) {
  SimulatorGate::Options o = options();
  o.streamsPerClient = 2;
  // Keeps the test short: with nothing published, next waits this long and then returns a line
  // starting with a colon, which clients of event streams ignore.
  o.keepAlive = std::chrono::milliseconds(1);
  SimulatorGate capped{o, backend, [](std::function<void()> task) { task(); }};
  // The responses are kept because a slot is held for as long as its stream lives; dropped at
  // once, they would never reach the cap.
  std::vector<HttpResponse> open;
  for (int i = 0; i < 2; ++i) open.push_back(capped.handle(request("GET", "/api/events")));
  HttpResponse refused = capped.handle(request("GET", "/api/events"));
  EXPECT_EQ(refused.status, 429);
  EXPECT_NE(refused.body.find("event streams"), std::string::npos);
  HttpRequest other = request("GET", "/api/events");
  other.client = "10.0.0.2";
  EXPECT_EQ(capped.handle(other).status, 200) << "another client has slots of its own";
  std::string out;
  ASSERT_TRUE(open[0].stream->next(out));
  EXPECT_EQ(out.rfind(":", 0), 0u) << "nothing published: a comment, " << out;
  open.pop_back();  // a stream that ends frees its slot
  EXPECT_EQ(capped.handle(request("GET", "/api/events")).status, 200);
}

TEST_F(SimulatorGateTest, MovesThatWaitTogetherAreAppliedOnceAtTheNewestPosition) {
  // Stands in for a busy main thread: tasks are collected in held, not run, so each call to handle
  // blocks its client thread until the test runs them. These three are declared before the gate,
  // whose runner refers to them.
  std::mutex m;
  std::condition_variable posted;
  std::vector<std::function<void()>> held;
  SimulatorGate gated{options(), backend, [&](std::function<void()> task) {
                        std::lock_guard lock(m);
                        held.push_back(std::move(task));
                        posted.notify_all();
                      }};
  std::vector<std::thread> clients;
  // Sized before the threads start, so each one writes to an element of its own and the vector
  // never reallocates under them. It is read only after the joins.
  std::vector<int> statuses(3);
  for (int i = 0; i < 3; ++i) {
    const std::string body = R"({"type":"move","x":)" + std::to_string(10 * (i + 1)) + R"(,"y":5})";
    clients.emplace_back([&, i, body] { statuses[i] = gated.handle(request("POST", "/api/event", body)).status; });
    // The next move comes once this one waits for the main thread: the order is known.
    std::unique_lock lock(m);
    // The predicate looks at the count, so a task posted before the wait began is not missed. Five
    // seconds is an upper bound for a failing run, not a delay.
    ASSERT_TRUE(posted.wait_for(lock, std::chrono::seconds(5), [&] { return held.size() == std::size_t(i) + 1; }));
  }
  std::vector<std::function<void()>> tasks;
  {
    // The tasks are taken out under the lock but run after it is released, as the runner locks the
    // same mutex and would deadlock if a task posted another.
    std::lock_guard lock(m);
    tasks.swap(held);
  }
  for (auto& task : tasks) task();
  for (auto& c : clients) c.join();
  // The three moves had x 10, 20 and 30. One event with x 30 is applied, and still each of the
  // three clients gets its 200.
  ASSERT_EQ(backend.events.size(), 1u);
  EXPECT_EQ(backend.events[0].kind, SimulatorEvent::Kind::Move);
  EXPECT_EQ(backend.events[0].point.x, 30);
  EXPECT_EQ(statuses, (std::vector<int>{200, 200, 200}));
}

// A picture of 100 x 200 pixels as a stream takes it: only its numbering and changed parts matter here.
std::shared_ptr<SimulatorFrame> frame(std::uint64_t version, std::uint64_t previous, std::vector<PixelRect> changed) {
  // The changed parts are relative to the frame numbered previous. A previous of 0 with no parts
  // means there is nothing to build on, so the whole picture has to go out. The stride is 100
  // pixels of 4 bytes, and 400 x 200 gives 80,000 bytes.
  auto f = std::make_shared<SimulatorFrame>();
  f->version = version;
  f->previous = previous;
  f->width = 100;
  f->height = 200;
  f->stride = 400;
  f->pixels.assign(400 * 200, 0xff);
  f->changed = std::move(changed);
  return f;
}

using Places = std::vector<std::pair<int, int>>;
// The whole picture goes out as a single patch at the top left corner. Only positions are
// compared, so a small part at 0, 0 would look the same.
const Places whole{{0, 0}};

// Where the parts of `kind` ("picture" or "preview") in the stream's next event go; none when it carries none.
Places nextParts(const HttpResponse& stream, const char* kind) {
  std::string out;
  // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a function
  // that has a result.
  EXPECT_TRUE(stream.stream->next(out));
  // Starts at the first brace to skip the "data: " prefix; the newlines at the end are whitespace
  // to the JSON parser.
  const nlohmann::json event = nlohmann::json::parse(out.substr(out.find('{')));
  Places places;
  if (event.contains(kind))
    for (const auto& part : event[kind]["patches"]) places.emplace_back(part[0], part[1]);
  return places;
}

TEST_F(SimulatorGateTest, AStreamSendsOnlyThePartsChangedSinceThePictureItLastSent) {
  auto next = [](const HttpResponse& stream) { return nextParts(stream, "picture"); };
  // Two readers of the same publications: steady reads after each one, while behind skips some, to
  // show that each stream keeps its own record of what it last sent.
  HttpResponse steady = gate.handle(request("GET", "/api/events"));
  HttpResponse behind = gate.handle(request("GET", "/api/events"));
  ASSERT_TRUE(steady.stream && behind.stream);

  gate.publish({2, nullptr, frame(2, 0, {})});
  EXPECT_EQ(next(steady), whole) << "no picture sent yet";
  EXPECT_EQ(next(behind), whole);
  gate.publish({3, nullptr, frame(3, 2, {{10, 10, 5, 5}})});
  EXPECT_EQ(next(steady), (Places{{10, 10}}));
  // Version 4 does not exist as a picture. Frames are linked by previous and not by counting, so 5
  // following 3 is an unbroken chain: behind, last at 2, gets the parts of 3 and then those of 5.
  gate.publish({5, nullptr, frame(5, 3, {{0, 150, 20, 10}})});
  EXPECT_EQ(next(steady), (Places{{0, 150}}));
  EXPECT_EQ(next(behind), (Places{{10, 10}, {0, 150}})) << "a stream that missed a frame gets its parts too";
  // A new frame object with the old number: the version decides whether a picture is new, not the
  // pointer.
  gate.publish({6, std::make_shared<const std::string>("{}"), frame(5, 3, {{0, 150, 20, 10}})});
  EXPECT_EQ(next(steady), Places{}) << "a new state alone carries no picture";

  // Further behind than the frames remembered: the whole picture.
  for (std::uint64_t v = 6; v < 100; ++v) gate.publish({v + 1, nullptr, frame(v, v - 1, {{10, 10, 5, 5}})});
  // steady last sent frame 5 and is now 94 frames behind. The chain is unbroken, so it is the
  // limit on remembered frames that forces the whole picture.
  EXPECT_EQ(next(steady), whole);
  // A frame of another size comes with no parts: whole, also to a stream that missed the frame before it.
  gate.publish({101, nullptr, frame(100, 99, {{10, 10, 5, 5}})});
  // steady has sent frame 99 and not read 100. The parts of 100 are of no use once 101 has no
  // frame to build on.
  gate.publish({102, nullptr, frame(101, 0, {})});
  EXPECT_EQ(next(steady), whole);
}

TEST_F(SimulatorGateTest, AStreamSendsThePreviewApartWholeOrItsPartsChangedSinceTheOneItSent) {
  // Previews have the same form as pictures, so the same helper builds them under a name that
  // fits; they go in the last field of the publication.
  const auto preview = frame;
  auto next = [](const HttpResponse& stream) { return nextParts(stream, "preview"); };
  HttpResponse steady = gate.handle(request("GET", "/api/events"));
  ASSERT_TRUE(steady.stream);
  gate.publish({2, nullptr, nullptr, nullptr, preview(1, 0, {})});
  EXPECT_EQ(next(steady), whole);
  gate.publish({3, nullptr, nullptr, nullptr, preview(2, 1, {{8, 20, 4, 4}})});
  EXPECT_EQ(next(steady), (Places{{8, 20}}));
  gate.publish({4, std::make_shared<const std::string>("{}"), nullptr, nullptr, preview(2, 1, {{8, 20, 4, 4}})});
  EXPECT_EQ(next(steady), Places{}) << "the same preview is not sent again";
  // A stream opened later, or one that missed a preview, gets it whole.
  HttpResponse late = gate.handle(request("GET", "/api/events"));
  ASSERT_TRUE(late.stream);
  EXPECT_EQ(next(late), whole);
  // steady last sent preview 2, and 4 builds on 3, which it never read. For a picture the parts of
  // both would be joined; a preview goes out whole instead.
  gate.publish({5, nullptr, nullptr, nullptr, preview(3, 2, {{0, 0, 4, 4}})});
  gate.publish({6, nullptr, nullptr, nullptr, preview(4, 3, {{8, 40, 4, 4}})});
  EXPECT_EQ(next(steady), whole);
  // A new picture and preview together: the picture first, the preview in the very next message.
  gate.publish({7, nullptr, frame(7, 0, {}), nullptr, preview(5, 4, {{8, 60, 4, 4}})});
  std::string out;
  ASSERT_TRUE(steady.stream->next(out));
  const nlohmann::json first = nlohmann::json::parse(out.substr(out.find('{')));
  EXPECT_TRUE(first.contains("picture"));
  EXPECT_FALSE(first.contains("preview"));
  // Nothing is published in between: the preview was held back by the message before. It goes out
  // as parts because 5 builds on 4, the last one this stream sent.
  EXPECT_EQ(next(steady), (Places{{8, 60}}));
}

}  // namespace
}  // namespace vl::app
