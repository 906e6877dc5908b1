// The simulator's server as a client meets it on the network: slow and idle
// connections cannot keep the user waiting, and the server's own refusals
// say why.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/preview/Artwork.h"
#include "tests/support/Png.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

namespace vl::test {
namespace {

class Connection {
 public:
  explicit Connection(int port) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval limit{10, 0};  // no test waits on a read longer than this
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  }
  ~Connection() { close(fd_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  bool connected() const { return connected_; }
  // Reads into `got` until `done(got)`, the server closes, or 10 s have passed.
  void readUntil(const std::function<bool(const std::string&)>& done, std::string& got) {
    char buf[4096];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done(got) && std::chrono::steady_clock::now() < deadline) {
      ssize_t n = recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
    }
  }
  bool send(const std::string& bytes) { return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size()); }
  // The whole answer to one request (the server closes or the headers' length is met).
  std::string answer() {
    std::string got;
    char buf[4096];
    for (;;) {
      ssize_t n = recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) break;
      got.append(buf, static_cast<std::size_t>(n));
      std::size_t end = got.find("\r\n\r\n");
      std::smatch m;
      if (end != std::string::npos &&
          std::regex_search(got, m, std::regex("Content-Length: (\\d+)", std::regex::icase)) &&
          got.size() >= end + 4 + std::stoul(m[1]))
        break;
    }
    return got;
  }

 private:
  int fd_;
  bool connected_ = false;
};

class SimulatorServer : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.emplace(std::vector<std::string>{"--root", scratch_.path() + "/device", "serve", "--port", "0"});
    ASSERT_TRUE(server_->waitForOutput("(open it"));
    std::smatch m;
    const std::string& out = server_->outputSoFar();
    ASSERT_TRUE(std::regex_search(out, m, std::regex("http://127\\.0\\.0\\.1:(\\d+)/\\?token=([0-9a-f]+)"))) << out;
    port_ = std::stoi(m[1]);
    token_ = m[2];
  }
  void TearDown() override {
    if (!server_) return;
    server_->kill(SIGTERM);
    ProgramResult r = server_->finishWithin(20);
    EXPECT_FALSE(r.timedOut) << "the server stops on SIGTERM";
  }
  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
  // An event, as the page sends it.
  void post(const nlohmann::json& event) const {
    Connection user(port_);
    const std::string body = event.dump();
    ASSERT_TRUE(user.send("POST /api/event HTTP/1.1\r\nHost: " + host() + "\r\nX-Session-Token: " + token_ +
                          "\r\nX-Tab: 0\r\nContent-Length: " + std::to_string(body.size()) +
                          "\r\nConnection: close\r\n\r\n" + body));
    EXPECT_EQ(user.answer().rfind("HTTP/1.1 200", 0), 0u) << body;
  }
  // A finger down and up at (x, y).
  void tap(double x, double y) const {
    for (const char* type : {"down", "up"}) post({{"type", type}, {"x", x}, {"y", y}});
  }
  nlohmann::json state() const {
    Connection client(port_);
    EXPECT_TRUE(client.send(stateRequest()));
    const std::string answer = client.answer();
    const std::size_t body = answer.find("\r\n\r\n");
    return nlohmann::json::parse(body == std::string::npos ? "" : answer.substr(body + 4), nullptr, false);
  }
  // Where on the screen a finger flips the row's switch, near its right end.
  std::pair<double, double> switchOf(const nlohmann::json& s, const std::string& id) const {
    for (const nlohmann::json& r : s["rows"])
      if (r["id"] == id) {
        const nlohmann::json& f = r["frame"];
        return {f[0].get<double>() + 280, f[1].get<double>() + f[3].get<double>() / 2};
      }
    ADD_FAILURE() << "no row " << id;
    return {};
  }
  // A PNG's bytes as the page sends a picked file; `said` is the length the head gives, when not theirs.
  std::string upload(const std::string& name, const std::string& bytes, std::size_t said = std::string::npos) const {
    Connection user(port_);
    EXPECT_TRUE(user.send("POST /api/artwork?name=" + name + " HTTP/1.1\r\nHost: " + host() + "\r\nX-Session-Token: " +
                          token_ + "\r\nX-Tab: 0\r\nContent-Type: image/png\r\nContent-Length: " +
                          std::to_string(said == std::string::npos ? bytes.size() : said) +
                          "\r\nConnection: close\r\n\r\n" + bytes));
    return user.answer();
  }
  std::string stateRequest() const {
    return "GET /api/state HTTP/1.1\r\nHost: " + host() + "\r\nX-Session-Token: " + token_ +
           "\r\nConnection: close\r\n\r\n";
  }

  TempDir scratch_;
  std::optional<Program> server_;
  int port_ = 0;
  std::string token_;
};

// Events are lines "data: {...}"; the n-th (from 0) of those read so far.
std::optional<std::string> nthEvent(const std::string& got, std::size_t n) {
  std::size_t at = 0;
  for (std::size_t i = 0;; ++i) {
    at = got.find("data: ", at);
    if (at == std::string::npos) return std::nullopt;
    const std::size_t end = got.find('\n', at);
    if (end == std::string::npos) return std::nullopt;
    if (i == n) return got.substr(at, end - at);
    at = end;
  }
}

TEST_F(SimulatorServer, SlowAndIdleClientsDoNotKeepTheUserWaiting) {
  std::vector<std::unique_ptr<Connection>> idle, slow;
  for (int i = 0; i < 200; ++i) idle.push_back(std::make_unique<Connection>(port_));
  for (int i = 0; i < 10; ++i) {
    slow.push_back(std::make_unique<Connection>(port_));
    slow.back()->send("GET / HTTP/1.1\r\nHost: ");
  }
  // The slow ones send a byte of their header now and then, never finishing it.
  std::atomic<bool> dripping{true};
  std::thread drip([&] {
    while (dripping) {
      for (auto& c : slow) c->send("x");
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    Connection user(port_);
    ASSERT_TRUE(user.connected());
    const auto asked = std::chrono::steady_clock::now();
    ASSERT_TRUE(user.send(stateRequest()));
    const std::string answer = user.answer();
    const auto waited = std::chrono::steady_clock::now() - asked;
    EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
    // A bound on a shared machine, well above what it takes (milliseconds).
    EXPECT_LT(waited, std::chrono::seconds(3));
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
  }
  dripping = false;
  drip.join();
}

// However steadily a request's bytes trickle in, it must arrive whole within
// the server's deadline (a few seconds), or its connection is closed: more slow
// clients than the server has threads cannot keep them all.
TEST_F(SimulatorServer, ARequestThatNeverEndsLosesItsConnectionAtTheDeadline) {
  Connection slow(port_);
  ASSERT_TRUE(slow.send("GET / HTTP/1.1\r\nHost: "));
  const auto start = std::chrono::steady_clock::now();
  bool open = true;
  while (open && std::chrono::steady_clock::now() - start < std::chrono::seconds(12)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    open = slow.send("x");
  }
  std::string got;
  slow.readUntil([](const std::string&) { return false; }, got);
  const auto lasted = std::chrono::steady_clock::now() - start;
  EXPECT_GT(lasted, std::chrono::seconds(4));
  EXPECT_LT(lasted, std::chrono::seconds(12));
}

// Text that is not UTF-8 in the settings file (Latin-1, an overlong form)
// reaches the page replaced, never stopping the state's JSON.
TEST_F(SimulatorServer, TheStateIsJsonWhateverBytesTheSettingsFileHolds) {
  std::filesystem::create_directories(scratch_.path() + "/device/User/Library/Preferences");
  scratch_.write("device/User/Library/Preferences/com.mirthwick.velumine.plist",
                 "<plist><dict><key>LSTheme</key><string>Y\xC0\x9B</string><key>Note</key><string>caf\xE9</string>"
                 "</dict></plist>");
  Connection user(port_);
  ASSERT_TRUE(user.send(stateRequest()));
  const std::string answer = user.answer();
  ASSERT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
  EXPECT_TRUE(nlohmann::json::accept(answer.substr(answer.find("\r\n\r\n") + 4))) << answer;
}

TEST_F(SimulatorServer, TheEventStreamSendsAChangeAsItHappensAndEndsWhenTheServerStops) {
  Connection stream(port_);
  ASSERT_TRUE(stream.send("GET /api/events HTTP/1.1\r\nHost: " + host() + "\r\nX-Session-Token: " + token_ + "\r\n\r\n"));
  // The picture's parts, long, come before the version: keys are in order.
  auto version = [](const std::string& event) {
    const std::size_t at = event.find("\"version\":");
    return at == std::string::npos ? 0ul : std::stoul(event.substr(at + 10));
  };
  std::string got;
  stream.readUntil([&](const std::string& g) { return nthEvent(g, 0).has_value(); }, got);
  const std::optional<std::string> first = nthEvent(got, 0);
  ASSERT_TRUE(first) << got.substr(0, 300);
  EXPECT_NE(first->find("\"picture\""), std::string::npos) << "the first event carries the whole picture";

  // The wheel scrolls the first page: its state and picture change, and the stream says so unasked.
  Connection user(port_);
  const std::string body = R"({"type":"scroll","x":160,"y":300,"dy":200})";
  ASSERT_TRUE(user.send("POST /api/event HTTP/1.1\r\nHost: " + host() + "\r\nX-Session-Token: " + token_ +
                        "\r\nX-Tab: 0\r\nContent-Type: application/json\r\nContent-Length: " +
                        std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body));
  EXPECT_EQ(user.answer().rfind("HTTP/1.1 200", 0), 0u);
  auto laterPicture = [&](const std::string& g) {
    for (std::size_t n = 1;; ++n) {
      std::optional<std::string> e = nthEvent(g, n);
      if (!e) return false;
      if (e->find("\"picture\"") != std::string::npos && version(*e) > version(*first)) return true;
    }
  };
  stream.readUntil(laterPicture, got);
  EXPECT_TRUE(laterPicture(got)) << "a new picture came after the scroll";

  // Stopping ends the stream (its last chunk, or the connection closed) well before a read's limit.
  server_->kill(SIGTERM);
  const auto asked = std::chrono::steady_clock::now();
  got.clear();
  stream.readUntil([](const std::string& g) { return g.ends_with("\r\n0\r\n\r\n"); }, got);
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(5));
  ProgramResult r = server_->finishWithin(20);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.status, 0) << r.err;
  server_.reset();
}

TEST_F(SimulatorServer, TheNotificationLogIsStreamedOnlyWhenAPostChangedItAndTheWholeStateStaysUncompressed) {
  Connection stream(port_);
  ASSERT_TRUE(stream.send("GET /api/events HTTP/1.1\r\nHost: " + host() + "\r\nX-Session-Token: " + token_ + "\r\n\r\n"));
  std::string got;
  stream.readUntil([](const std::string& g) { return nthEvent(g, 0).has_value(); }, got);
  ASSERT_TRUE(nthEvent(got, 0)) << got.substr(0, 300);
  EXPECT_NE(nthEvent(got, 0)->find("\"notifications\":[]"), std::string::npos) << "a new stream gets the log";

  // The whole state, as a script polls it: with the log, and as it is even to a client that takes brotli.
  auto wholeState = [&] {
    Connection client(port_);
    EXPECT_TRUE(client.send("GET /api/state HTTP/1.1\r\nHost: " + host() + "\r\nX-Session-Token: " + token_ +
                            "\r\nAccept-Encoding: gzip, deflate, br\r\nConnection: close\r\n\r\n"));
    const std::string answer = client.answer();
    EXPECT_EQ(answer.find("Content-Encoding"), std::string::npos) << answer.substr(0, 300);
    const std::size_t body = answer.find("\r\n\r\n");
    return nlohmann::json::parse(body == std::string::npos ? "" : answer.substr(body + 4), nullptr, false);
  };
  const nlohmann::json state = wholeState();
  ASSERT_TRUE(state.is_object());
  ASSERT_TRUE(state.contains("notifications"));

  // A tap that opens a page posts nothing: the events it brings carry the new state without the log.
  const auto row = std::find_if(state["rows"].begin(), state["rows"].end(),
                                [](const nlohmann::json& r) { return r["id"] == "lockOther"; });
  ASSERT_NE(row, state["rows"].end());
  const nlohmann::json frame = (*row)["frame"];
  const double x = frame[0].get<double>() + frame[2].get<double>() / 2;
  const double y = frame[1].get<double>() + frame[3].get<double>() / 2;
  tap(x, y);
  // Whether an event from the n-th on carries `text`.
  auto anyEvent = [](const std::string& g, const std::string& text, std::size_t from = 1) {
    for (std::size_t n = from;; ++n) {
      std::optional<std::string> e = nthEvent(g, n);
      if (!e) return false;
      if (e->find(text) != std::string::npos) return true;
    }
  };
  stream.readUntil([&](const std::string& g) { return anyEvent(g, "\"page\":\"LockOtherPrefs\""); }, got);
  ASSERT_TRUE(anyEvent(got, "\"page\":\"LockOtherPrefs\"")) << "the tap opened the page";
  EXPECT_FALSE(anyEvent(got, "\"notifications\"")) << got;

  // Another program changes a setting on the same device root: its post brings the log, with what changed.
  const std::size_t before = got.size();
  ProgramResult set =
      runProgram({"--root", scratch_.path() + "/device", "set", "LockOtherPrefs", "LSLargeArtwork", "off"});
  ASSERT_EQ(set.status, 0) << set.err;
  auto logged = [&](const std::string& g) { return anyEvent(g.substr(before), "\"notifications\":[{", 0); };
  stream.readUntil(logged, got);
  ASSERT_TRUE(logged(got)) << got.substr(before);
  EXPECT_NE(got.find("LSLargeArtwork", before), std::string::npos) << got.substr(before);
  EXPECT_EQ(wholeState()["notifications"].size(), 1u);
}

// A tap whose write keeps a damaged settings file aside says so in the
// state the page shows in its banner, in the command line's words.
TEST_F(SimulatorServer, AFileSetAsideByATapIsShownInTheBanner) {
  const std::string settings = scratch_.path() + "/device/User/Library/Preferences/com.mirthwick.velumine.plist";
  scratch_.write("device/User/Library/Preferences/com.mirthwick.velumine.plist", "not a property list");
  nlohmann::json before = state();
  ASSERT_TRUE(before.is_object());
  EXPECT_EQ(before["setAside"], "");
  EXPECT_EQ(before["unreadableSettings"].size(), 1u) << before["unreadableSettings"];
  const auto [x, y] = switchOf(before, "LSEnabled");
  tap(x, y);
  const nlohmann::json after = state();
  const std::string said = after["setAside"].get<std::string>();
  EXPECT_EQ(said.rfind(settings + " could not be read (", 0), 0u) << said;
  EXPECT_NE(said.find("kept it aside as " + settings + ".unreadable-"), std::string::npos) << said;
  EXPECT_EQ(after["saveError"], "");
  EXPECT_TRUE(after["unreadableSettings"].empty()) << after["unreadableSettings"];
}

TEST_F(SimulatorServer, ADeviceSwitchKeepsTheHistoryAndTheMarksAndSaysWhereTheDeviceChanged) {
  Connection stream(port_);
  ASSERT_TRUE(stream.send("GET /api/events HTTP/1.1\r\nHost: " + host() + "\r\nX-Session-Token: " + token_ + "\r\n\r\n"));
  const auto [x, y] = switchOf(state(), "LSEnabled");
  tap(x, y);
  // The switch's post reaches the session on its own time: the log to carry over holds it first.
  std::string got;
  stream.readUntil([](const std::string& g) { return g.find("\"notifications\":[{") != std::string::npos; }, got);
  post({{"type", "orientation"}, {"name", "landscape"}});
  const nlohmann::json turned = state();
  ASSERT_FALSE(turned["notifications"].empty());
  ASSERT_GE(turned["activity"].size(), 2u);
  EXPECT_EQ(turned["activity"][0], "Turned to landscape (568 x 320)");
  const auto marked = [](const nlohmann::json& s) {
    for (const nlohmann::json& e : s["settings"])
      if (e["key"] == "LSEnabled") return e["changed"].get<bool>();
    return false;
  };
  ASSERT_TRUE(marked(turned));

  // A picture the user picked goes along, as its bytes.
  ASSERT_EQ(upload("cover.png", test::pngBytes(40, 30)).rfind("HTTP/1.1 200", 0), 0u);
  const nlohmann::json before = state();
  ASSERT_EQ(before["artwork"], (nlohmann::json{{"name", "cover.png"}, {"sample", false}}));

  post({{"type", "device"}, {"name", "ipad"}});
  ASSERT_TRUE(server_->waitForOutput("Simulator of the ipad")) << server_->outputSoFar();
  const nlohmann::json after = state();
  ASSERT_TRUE(after.is_object());
  ASSERT_EQ(after["activity"].size(), before["activity"].size() + 1);
  EXPECT_EQ(after["activity"][0], "Changed the device to the ipad (landscape, 1024 x 768)");
  for (std::size_t i = 0; i < before["activity"].size(); ++i) EXPECT_EQ(after["activity"][i + 1], before["activity"][i]);
  EXPECT_TRUE(marked(after)) << "the setting changed on the phone stays marked";
  EXPECT_EQ(after["notifications"], before["notifications"]);
  EXPECT_EQ(after["artwork"], before["artwork"]);
  EXPECT_EQ(after["activity"][1], "Chose the artwork cover.png");
}

TEST_F(SimulatorServer, APickedArtworkThatCannotBeUsedIsRefusedWithWhyAndTheLastOneStays) {
  post({{"type", "artwork"}, {"name", "ocean"}});
  const std::string notPng = upload("notes.png", "just words");
  EXPECT_EQ(notPng.rfind("HTTP/1.1 400", 0), 0u) << notPng;
  EXPECT_NE(notPng.find("cannot use notes.png as artwork: not a PNG file"), std::string::npos) << notPng;
  // Past the limit: refused from the head alone, none of the body sent.
  const std::string large = upload("big.png", "", app::Artwork::kMaxBytes + 1);
  EXPECT_EQ(large.rfind("HTTP/1.1 413", 0), 0u) << large;
  EXPECT_NE(large.find("cannot use big.png as artwork: larger than 32 MiB"), std::string::npos) << large;
  const nlohmann::json s = state();
  EXPECT_EQ(s["artwork"], (nlohmann::json{{"name", "ocean"}, {"sample", true}}));
  EXPECT_EQ(s["activity"][0], "Chose the artwork ocean");
  EXPECT_EQ(s["artworks"], (nlohmann::json{"sunset", "ocean", "record", "paper"}));
}

// The newest preview a stream has sent, by its number (0: none yet), reading
// each event once: a motion's frames make the stream long.
struct NewestPreview {
  std::size_t read = 0;
  std::uint64_t version = 0;
  std::uint64_t in(const std::string& got) {
    for (std::size_t at; (at = got.find("data: ", read)) != std::string::npos;) {
      const std::size_t end = got.find('\n', at);
      if (end == std::string::npos) break;
      const nlohmann::json m = nlohmann::json::parse(got.substr(at + 6, end - at - 6), nullptr, false);
      if (m.is_object() && m.contains("preview")) version = std::max(version, m["preview"]["version"].get<std::uint64_t>());
      read = end;
    }
    return version;
  }
};

TEST_F(SimulatorServer, AListEditedWhileServingThatChangesADefaultRedrawsThePreviewWhereverTheUserStands) {
  Connection stream(port_);
  ASSERT_TRUE(stream.send("GET /api/events HTTP/1.1\r\nHost: " + host() + "\r\nX-Session-Token: " + token_ + "\r\n\r\n"));
  std::string got;
  NewestPreview preview;
  stream.readUntil([&](const std::string& g) { return preview.in(g) > 0; }, got);
  // On a page other than the list's, which therefore is not opened again.
  nlohmann::json s = state();
  for (const nlohmann::json& r : s["rows"])
    if (r["id"] == "musicOther")
      tap(r["frame"][0].get<double>() + 100, r["frame"][1].get<double>() + r["frame"][3].get<double>() / 2);
  ASSERT_EQ(state()["page"], "MusicOtherPrefs");
  const std::uint64_t drawn = preview.in(got);

  const std::string list = "device/Library/PreferenceBundles/VeluminePrefs.bundle/LockOtherPrefs.plist";
  std::string text = scratch_.read(list);
  const std::size_t row = text.find("<string>LSArtworkBG</string>"), was = text.rfind("<false/>", row);
  ASSERT_NE(row, std::string::npos);
  scratch_.write(list, text.replace(was, 8, "<true/>"));
  // The lock screen takes the artwork as its wallpaper, as the new default says.
  stream.readUntil([&](const std::string& g) { return preview.in(g) > drawn; }, got);
  EXPECT_GT(preview.in(got), drawn) << "the preview is drawn again";
  s = state();
  EXPECT_EQ(s["page"], "MusicOtherPrefs") << "the user stays where they were";
  EXPECT_TRUE(s["reloadErrors"].empty());
}

TEST_F(SimulatorServer, TheServersOwnRefusalsSayWhy) {
  struct Case {
    const char* name;
    std::string request;
    const char* status;
  } cases[] = {
      {"a body over the limit",
       "POST /api/event HTTP/1.1\r\nHost: " + host() + "\r\nContent-Length: 5000\r\nConnection: close\r\n\r\n" +
           std::string(5000, ' '),
       "HTTP/1.1 413"},
      {"a request line that is not HTTP", "NONSENSE\r\n\r\n", "HTTP/1.1 400"},
      // Bytes that are not UTF-8, said back in the refusal: never an exception's 500.
      {"a path that is not UTF-8", "GET /\xFF\xC0\x9B HTTP/1.1\r\nHost: " + host() + "\r\nConnection: close\r\n\r\n",
       "HTTP/1.1 404"},
      {"a host that is not UTF-8", "GET /api/state HTTP/1.1\r\nHost: \xFF" + host() + "\r\nConnection: close\r\n\r\n",
       "HTTP/1.1 421"},
      {"an origin that is not UTF-8",
       "GET /api/state HTTP/1.1\r\nHost: " + host() + "\r\nOrigin: http://\xED\xA0\x80\r\nConnection: close\r\n\r\n",
       "HTTP/1.1 403"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Connection client(port_);
    ASSERT_TRUE(client.send(c.request));
    const std::string answer = client.answer();
    EXPECT_EQ(answer.rfind(c.status, 0), 0u) << answer;
    EXPECT_NE(answer.find("\"error\""), std::string::npos) << answer;
    EXPECT_EQ(answer.find("EXCEPTION"), std::string::npos) << answer;
  }
}

// Whichever copy of a repeated Host or Origin header a check reads, something
// on the way may read the other: two are refused as a wrong one is.
TEST_F(SimulatorServer, RepeatedHostOrOriginHeadersAreRefused) {
  const std::string good = host(), origin = "http://" + host();
  struct Case {
    const char* name;
    std::string headers;
    const char* status;
    std::string says;
  } cases[] = {
      {"a foreign host before ours", "Host: evil.example:" + std::to_string(port_) + "\r\nHost: " + good, "421",
       "does not answer for host"},
      {"our host twice", "Host: " + good + "\r\nHost: " + good, "421", "does not answer for host"},
      {"a foreign origin before ours", "Host: " + good + "\r\nOrigin: http://evil.example\r\nOrigin: " + origin,
       "403", "requests from http://evil.example"},
      {"our origin twice", "Host: " + good + "\r\nOrigin: " + origin + "\r\nOrigin: " + origin, "403",
       "requests from " + origin},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Connection client(port_);
    ASSERT_TRUE(client.send("GET /api/state HTTP/1.1\r\n" + c.headers + "\r\nX-Session-Token: " + token_ +
                            "\r\nConnection: close\r\n\r\n"));
    const std::string answer = client.answer();
    EXPECT_EQ(answer.rfind(std::string("HTTP/1.1 ") + c.status, 0), 0u) << answer;
    EXPECT_NE(answer.find(c.says), std::string::npos) << answer;
  }
  // One of each still passes.
  Connection client(port_);
  ASSERT_TRUE(client.send("GET /api/state HTTP/1.1\r\nHost: " + good + "\r\nOrigin: " + origin +
                          "\r\nX-Session-Token: " + token_ + "\r\nConnection: close\r\n\r\n"));
  EXPECT_EQ(client.answer().rfind("HTTP/1.1 200", 0), 0u);
}

}  // namespace
}  // namespace vl::test
