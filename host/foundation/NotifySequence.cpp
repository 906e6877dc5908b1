/*
 * Keeps a decimal count in a file and tags datagrams with it. A poster takes the lock, calls
 * advance, which reads the count and writes it back one higher, then sends what numbered builds; a
 * receiver splits that again with parse. The lock travels inside the object, so keep the object
 * until the send is done.
 */
#include "host/foundation/NotifySequence.h"

#include <charconv>

#include "host/foundation/AtomicFile.h"
#include "host/foundation/FileOps.h"

namespace vl {

namespace {

constexpr std::string_view kTail = "seq ";

std::optional<std::uint64_t> number(std::string_view text) {
  std::uint64_t n = 0;
  // The largest 64-bit value, 18446744073709551615, has twenty digits. from_chars refuses a number
  // that overflows, and the end check refuses trailing text such as "12x".
  if (text.empty() || text.size() > 20) return std::nullopt;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return n;
}

}  // namespace

std::optional<NotifySequence> NotifySequence::lock(const Folder& folder) {
  auto held = FileLock::take(folder, kLockName, FileLock::WhenNone::GoUnlocked);
  // Unlocked, numbers could arrive out of order: better none.
  if (!held || !held->held()) return std::nullopt;
  return NotifySequence(folder, std::move(*held));
}

std::uint64_t NotifySequence::current() const {
  auto fd = folder_->openFile(kFile);
  if (!fd) return 0;
  FileOps& ops = FileOps::current();
  char buf[32];
  ssize_t n = ops.read(*fd, buf, sizeof buf);
  ops.close(*fd);
  if (n <= 0) return 0;
  std::string_view text(buf, static_cast<std::size_t>(n));
  if (text.back() == '\n') text.remove_suffix(1);
  return number(text).value_or(0);
}

Result<std::uint64_t> NotifySequence::advance() {
  const std::uint64_t next = current() + 1;
  VL_TRY(AtomicFile::write(*folder_, kFile, std::to_string(next) + "\n", {.mode = 0644, .locked = true, .durable = false}));
  return next;
}

std::string NotifySequence::numbered(std::string_view name, std::uint64_t n) {
  std::string bytes(name);
  bytes += '\0';
  bytes += kTail;
  bytes += std::to_string(n);
  return bytes;
}

NotifySequence::Datagram NotifySequence::parse(std::string_view bytes) {
  // The last NUL is the one that counts, so a name with a NUL of its own survives: "a", NUL, "b",
  // NUL, "seq 7" gives the three-byte name and 7.
  const std::size_t nul = bytes.rfind('\0');
  if (nul != std::string_view::npos && bytes.substr(nul + 1).starts_with(kTail))
    if (auto n = number(bytes.substr(nul + 1 + kTail.size()))) return {std::string(bytes.substr(0, nul)), n};
  return {std::string(bytes), std::nullopt};
}

}  // namespace vl
