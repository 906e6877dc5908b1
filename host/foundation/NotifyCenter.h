#pragma once
// System-wide named notifications: post by name, no payload. Observers in this
// process and in other processes on the same device root receive every post.
// Needs no daemon: each observing process keeps a datagram socket in the
// device folder kFolder and posters send to all of them. Posts carry the
// root's count (NotifySequence), so an observer can be told how many never
// reached this process.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vl {

class NotifyListener;

class NotifyCenter {
 public:
  static constexpr std::string_view kFolder = "/private/var/run/notifications";
  static constexpr std::size_t kMaxNameLength = 1024;
  using Callback = std::function<void(const std::string& name)>;
  // `missed` posts from other processes never reached this one (its queue was full).
  using GapCallback = std::function<void(std::uint64_t missed)>;
  using ObserverId = std::uint64_t;

  // The system-wide centre of the current device root.
  static NotifyCenter& darwin();

  NotifyCenter();
  ~NotifyCenter();

  // Delivers at once to every listening process, and to this process's own
  // observers through the main run loop.
  void post(std::string_view name);
  // `name` empty observes every name. Callbacks run on the main run loop.
  ObserverId addObserver(std::string name, Callback callback);
  // Told, on the main run loop, when posts were missed: which names they
  // carried is not known, so what they announce should be read again.
  ObserverId addGapObserver(GapCallback callback);
  void removeObserver(ObserverId id);

  // The names this process posted most recently, oldest first: at most
  // kPostedWindow, so a long-running host (the simulator's `serve`) does not
  // grow without end. Counting them to find new ones breaks once the window
  // is full; use postedSequence and postedSince for that.
  static constexpr std::size_t kPostedWindow = 1024;
  std::vector<std::string> postedNames() const;
  // Empties the window; the sequence goes on.
  void clearPostedNames();
  // How many names this process has ever posted: the sequence number the
  // next post gets. Never goes back, not even when the window is cleared.
  std::uint64_t postedSequence() const;
  // The names posted from sequence number `sequence` on that the window still
  // holds, oldest first, and moves `sequence` past the last post. Names that
  // left the window in between are skipped.
  std::vector<std::string> postedSince(std::uint64_t& sequence) const;

  // Sends `datagram` (a name, or a numbered one) to every socket in `folder`
  // (a real path) but `except`.
  static void broadcast(const std::string& folder, std::string_view datagram, std::string_view except = {});

 private:
  struct Observer {
    ObserverId id;
    std::string name;
    Callback callback;
    GapCallback onGap;  // set for gap observers, which hear no names
  };
  void deliverLocally(const std::string& name);
  void deliverGap(std::uint64_t missed);
  void startListening();

  mutable std::mutex mutex_;
  std::vector<Observer> observers_;
  std::deque<std::string> posted_;  // the window: sequence numbers postedCount_ - size() on
  std::uint64_t postedCount_ = 0;
  ObserverId nextId_ = 1;
  std::unique_ptr<NotifyListener> listener_;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
  std::shared_ptr<char> alive_ = std::make_shared<char>(0);
};

}  // namespace vl
