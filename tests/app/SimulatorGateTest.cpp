#include "app/simulator/SimulatorGate.h"

#include <gtest/gtest.h>

namespace vl::app {
namespace {

class FakeBackend : public SimulatorBackend {
 public:
  SimulatorReply apply(const SimulatorEvent& e) override {
    events.push_back(e);
    ++version_;
    return {};
  }
  nlohmann::json state() override { return {{"version", version_}}; }
  std::string screenPng() override {
    ++drawn;
    return "PNG";
  }
  std::uint64_t version() const override { return version_; }

  std::vector<SimulatorEvent> events;
  int drawn = 0;
  std::uint64_t version_ = 1;
};

class SimulatorGateTest : public ::testing::Test {
 protected:
  SimulatorGate::Options options() {
    SimulatorGate::Options o;
    o.port = 8765;
    o.token = "0123456789abcdef0123456789abcdef";
    return o;
  }
  HttpRequest request(std::string method, std::string path, std::string body = {}) {
    HttpRequest r{std::move(method), std::move(path), {{"host", "127.0.0.1:8765"}}, std::move(body)};
    r.headers["x-session-token"] = options().token;
    return r;
  }
  FakeBackend backend;
  SimulatorGate gate{options(), backend, [](std::function<void()> task) { task(); }};
};

TEST_F(SimulatorGateTest, UnknownRoutesAndMethodsGetA4xxWithAMessage) {
  HttpResponse r = gate.handle(request("GET", "/etc/passwd"));
  EXPECT_EQ(r.status, 404);
  EXPECT_NE(r.body.find("no such address"), std::string::npos);
  EXPECT_EQ(gate.handle(request("GET", "/api/event")).status, 405);
  EXPECT_EQ(gate.handle(request("DELETE", "/")).status, 405);
  EXPECT_EQ(gate.handle(request("GET", "/../../api/state")).status, 404);
}

TEST_F(SimulatorGateTest, MalformedEventsAreRefusedBeforeTheSession) {
  const char* bodies[] = {"", "not json", "[]", "{}", R"({"type":7})", R"({"type":"jump"})",
                          R"({"type":"down","x":"1","y":2})", R"({"type":"down","x":1})",
                          R"({"type":"move","x":1e308,"y":2})", R"({"type":"key","key":"F1"})",
                          R"({"type":"text","text":""})", R"({"type":"button","index":-1})",
                          R"({"type":"button","index":1.5})", R"({"type":"device"})",
                          R"({"type":"scroll","x":1,"y":2})", R"({"type":"scroll","x":1,"y":2,"dy":"9"})"};
  for (const char* body : bodies) {
    SCOPED_TRACE(body);
    HttpResponse r = gate.handle(request("POST", "/api/event", body));
    EXPECT_EQ(r.status, 400);
    EXPECT_NE(r.body.find("error"), std::string::npos);
  }
  EXPECT_TRUE(backend.events.empty());
  EXPECT_EQ(gate.handle(request("POST", "/api/event", R"({"type":"down","x":10,"y":20.5})")).status, 200);
  ASSERT_EQ(backend.events.size(), 1u);
  EXPECT_EQ(backend.events[0].point.y, 20.5);
}

TEST_F(SimulatorGateTest, EveryCallNeedsTheTokenAndOurOwnOrigin) {
  HttpRequest r = request("POST", "/api/event", R"({"type":"back"})");
  r.headers.erase("x-session-token");
  EXPECT_EQ(gate.handle(r).status, 403);
  r.headers["x-session-token"] = "0123456789abcdef0123456789abcdee";
  EXPECT_EQ(gate.handle(r).status, 403);
  r = request("POST", "/api/event", R"({"type":"back"})");
  r.headers["origin"] = "http://evil.example";
  EXPECT_EQ(gate.handle(r).status, 403);
  r.headers["origin"] = "http://127.0.0.1:8765";
  EXPECT_EQ(gate.handle(r).status, 200);
  r.headers["host"] = "evil.example:8765";  // a rebound name
  r.headers.erase("origin");
  EXPECT_EQ(gate.handle(r).status, 421);
  EXPECT_EQ(backend.events.size(), 1u);
}

TEST_F(SimulatorGateTest, OnlyTheFirstBrowserGetsThePage) {
  HttpRequest first = request("GET", "/");
  first.headers.erase("x-session-token");
  HttpResponse page = gate.handle(first);
  ASSERT_EQ(page.status, 200);
  EXPECT_NE(page.body.find(options().token), std::string::npos);
  EXPECT_EQ(gate.handle(first).status, 403);
  first.headers["cookie"] = "a=b; vl_session=" + options().token;
  EXPECT_EQ(gate.handle(first).status, 200);
}

TEST_F(SimulatorGateTest, SizesAndRatesAreBounded) {
  EXPECT_EQ(gate.handle(request("POST", "/api/event", std::string(5000, ' '))).status, 413);
  SimulatorGate::Options o = options();
  o.requestsPerSecond = 1;
  o.burst = 3;
  SimulatorGate slow(o, backend, [](std::function<void()> task) { task(); });
  int refused = 0;
  for (int i = 0; i < 6; ++i) refused += slow.handle(request("GET", "/api/state")).status == 429;
  EXPECT_GE(refused, 2);
}

TEST_F(SimulatorGateTest, TheScreenIsDrawnOncePerVersion) {
  EXPECT_EQ(gate.handle(request("GET", "/api/screen.png")).body, "PNG");
  gate.handle(request("GET", "/api/screen.png"));
  EXPECT_EQ(backend.drawn, 1);
  gate.handle(request("POST", "/api/event", R"({"type":"back"})"));
  gate.handle(request("GET", "/api/screen.png"));
  EXPECT_EQ(backend.drawn, 2);
}

}  // namespace
}  // namespace vl::app
