#pragma once
// The simulator's front door: every HTTP request passes here on a server
// thread. It refuses what is too big, for another host, from another origin,
// without the session's token, too frequent from one client, and malformed
// events, before anything reaches the session; what passes is handed to the
// main thread and waited for.
//
// Sessions: the address the server prints carries the token (`/?token=`). A
// page opened with it gets the token in a cookie scoped to this port and in
// the page; without it, a short page that says to open the printed address,
// and nothing is claimed. Any number of tabs holding the token may watch; the
// newest page drives, and events from older ones are refused. The page's
// style and script modules (`/page/NAME`) need the token too, and claim nothing.
//
// Live: `/api/events` keeps its response open and sends the session's state
// as server-sent events each time the session publishes one (and when a newer
// tab takes over), with the picture, drawn once per change, as the parts
// changed since the one that stream last sent, and the preview beside the
// device likewise, as a part of its own. A PNG the user picks comes as its
// bytes to `/api/artwork?name=FILE`, with a body limit of its own (what
// `Artwork` takes), and is read here, off the main thread, with the checks a
// file gets: what the session gets is an artwork it can show. Pointer moves are coalesced:
// while one waits for the main thread, a newer one takes its place, and both
// requests answer together. Streams never wait for the main thread.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/preview/Artwork.h"
#include "app/simulator/EmbeddedFile.h"
#include "app/simulator/SimulatorBackend.h"
#include "host/foundation/Result.h"

namespace vl::app {

struct HttpRequest {
  std::string method;
  std::string path;  // without the query
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
  std::string client;      // the peer's address, for its own rate limit
  std::string queryToken;  // the query's "token", if any
  std::string queryName;   // the query's "name", if any: the file an upload holds
  // Names given more than once (lower case) -> every value, joined by ", ".
  std::map<std::string, std::string> repeated;

  std::string header(const std::string& lowerName) const {
    auto it = headers.find(lowerName);
    return it == headers.end() ? std::string() : it->second;
  }
};

class SimulatorEventStream;

struct HttpResponse {
  int status = 200;
  std::string contentType = "application/json";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  // Set for a kept-open stream: the body is what it yields, until it ends.
  std::shared_ptr<SimulatorEventStream> stream;
};

class SimulatorGate {
 public:
  struct Options {
    std::string bindAddress = "127.0.0.1";
    int port = 0;
    std::string token;  // empty: a fresh random one
    // Host names besides the bound address (and, on a loopback or any-address
    // bind, the loopback names and address literals) that requests may name.
    std::vector<std::string> allowedHosts;
    // Whether an address literal is one of this machine's (on an any-address
    // bind only those pass); none asks the system for its interfaces' addresses.
    std::function<bool(const std::string&)> ownsAddress;
    std::size_t maxBody = 4096;
    // An artwork's upload: a PNG as large as `Artwork` takes.
    std::size_t maxArtworkBody = Artwork::kMaxBytes;
    // Per client, after the host and token checks; time passes on the process's clock (`Clock::current`).
    double requestsPerSecond = 150;
    double burst = 300;
    // Event streams open at once, per client and in all; each holds a connection's thread.
    std::size_t streamsPerClient = 16;
    std::size_t streams = 64;
    // A stream with nothing to say sends a comment this often, so a client that has gone is noticed.
    std::chrono::milliseconds keepAlive{10'000};
  };
  // Runs a task on the main thread; returns once it has been handed over.
  using Post = std::function<void(std::function<void()>)>;

  SimulatorGate(Options options, SimulatorBackend& backend, Post post);

  ~SimulatorGate();

  HttpResponse handle(const HttpRequest& request);
  // What the request's head alone settles, before its body is read (the
  // server asks as the head arrives): a body too large by its Content-Length
  // or without one, a wrong host, origin, address, method, token or tab.
  // None when the body may be read; `handle` makes the same checks again.
  std::optional<HttpResponse> refuseBeforeBody(const HttpRequest& head);
  // The session's newest state and picture, from the main thread; streams send it.
  void publish(SimulatorPublication publication);
  // Ends every stream now and refuses new ones: the server is stopping.
  void close();

  const std::string& token() const { return options_.token; }
  // "vl_session_<port>": browsers share cookies across ports, so the name carries it.
  std::string cookieName() const;
  // The page's address with the token, as the server prints it.
  std::string address(const std::string& host) const;
  // Checks an event body's shape; a failure says what is wrong.
  static Result<SimulatorEvent> parseEvent(const std::string& body);
  static std::string randomToken();

 private:
  HttpResponse page(const HttpRequest& request);
  HttpResponse pageFile(const HttpRequest& request, const EmbeddedFile& file);
  // The token in the query or in this port's cookie, as a browser sends it for the page and its files.
  bool holdsToken(const HttpRequest& request) const;
  // The checks that spend nothing (no allowance), on the head and on the body as far as it came.
  std::optional<HttpResponse> refusal(const HttpRequest& request);
  HttpResponse event(const HttpRequest& request);
  // A picked PNG: read here, then handed to the session as an event.
  HttpResponse artwork(const HttpRequest& request);
  // Applies the event on the main thread and says how it went.
  HttpResponse applied(SimulatorEvent event);
  // Which parts of `frame` differ from the frame `shown` (0: none shown); the whole frame when that is not known.
  std::vector<PixelRect> partsSinceLocked(std::uint64_t shown, const SimulatorFrame& frame) const;
  HttpResponse openStream(const std::string& client);
  HttpResponse move(Point point);
  HttpResponse openThePrintedAddress() const;
  bool takeRequest(const std::string& client);
  bool hostAllowed(const std::string& host) const;
  // Runs `f` on the main thread and waits; none when the main thread is gone.
  template <class F>
  auto onMain(F f) -> std::optional<decltype(f())>;

  Options options_;
  SimulatorBackend& backend_;
  Post post_;
  // Tasks handed to the main thread hold this weakly: one left when the gate goes does nothing.
  std::shared_ptr<char> alive_ = std::make_shared<char>();
  std::mutex mutex_;
  // A client's token bucket, refilled by the time passed on the injected clock.
  struct Allowance {
    double left;
    std::int64_t lastMicros;
  };
  std::map<std::string, Allowance> allowances_;  // by client, bounded
  std::uint64_t newestTab_ = 0;

  friend class SimulatorEventStream;
  std::condition_variable changed_;  // a publication, a newer tab, or closing
  SimulatorPublication published_;
  struct FrameChange {
    std::uint64_t version, previous;
    std::vector<PixelRect> changed;
  };
  std::deque<FrameChange> frameChanges_;  // the newest frames', oldest first
  std::uint64_t publications_ = 0;
  bool closing_ = false;
  std::map<std::string, std::size_t> streamsByClient_;
  std::size_t streams_ = 0;

  // The newest pointer move not yet applied, and how far applying has come.
  std::condition_variable movesApplied_;
  Point latestMove_;
  std::uint64_t movesTaken_ = 0, movesDone_ = 0;
  std::pair<SimulatorReply, std::uint64_t> moveReply_;
};

// One client's kept-open stream of state events. Owned by its response;
// ending it frees the client's slot.
class SimulatorEventStream {
 public:
  SimulatorEventStream(SimulatorGate& gate, std::string client) : gate_(gate), client_(std::move(client)) {}
  ~SimulatorEventStream();
  SimulatorEventStream(const SimulatorEventStream&) = delete;
  SimulatorEventStream& operator=(const SimulatorEventStream&) = delete;

  // Waits for what to send next: an event when something was published or
  // the driving tab changed since the last one, carrying the version, the
  // frame, the driving tab, the state when it changed, the notification log
  // when it did and the picture's and the preview's changed parts when they did; a comment
  // after the gate's keep-alive time
  // without one. False once the gate closes.
  bool next(std::string& out);

 private:
  SimulatorGate& gate_;
  const std::string client_;
  std::uint64_t sent_ = 0, sentTab_ = 0, sentFrame_ = 0, sentPreview_ = 0;
  bool previewHeld_ = false;  // a new preview waits for the next message, after a new picture
  std::shared_ptr<const std::string> sentState_, sentNotes_;
};

}  // namespace vl::app
