// The simulator's server as a client meets it on the network: slow and idle
// connections cannot keep the user waiting, and the server's own refusals
// say why.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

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
  std::string stateRequest() const {
    return "GET /api/state HTTP/1.1\r\nHost: " + host() + "\r\nX-Session-Token: " + token_ +
           "\r\nConnection: close\r\n\r\n";
  }

  TempDir scratch_;
  std::optional<Program> server_;
  int port_ = 0;
  std::string token_;
};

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

TEST_F(SimulatorServer, TheEventStreamSendsAChangeAsItHappensAndEndsWhenTheServerStops) {
  Connection stream(port_);
  ASSERT_TRUE(stream.send("GET /api/events HTTP/1.1\r\nHost: " + host() + "\r\nX-Session-Token: " + token_ + "\r\n\r\n"));
  // Events are lines "data: {...}" (the picture's parts, long, before the version: keys are in order).
  auto nthEvent = [](const std::string& got, std::size_t n) -> std::optional<std::string> {
    std::size_t at = 0;
    for (std::size_t i = 0;; ++i) {
      at = got.find("data: ", at);
      if (at == std::string::npos) return std::nullopt;
      const std::size_t end = got.find('\n', at);
      if (end == std::string::npos) return std::nullopt;
      if (i == n) return got.substr(at, end - at);
      at = end;
    }
  };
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Connection client(port_);
    ASSERT_TRUE(client.send(c.request));
    const std::string answer = client.answer();
    EXPECT_EQ(answer.rfind(c.status, 0), 0u) << answer;
    EXPECT_NE(answer.find("\"error\""), std::string::npos) << answer;
  }
}

}  // namespace
}  // namespace vl::test
