#include "app/script/Script.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <utility>

#include "app/driver/ExitCodes.h"
#include "app/driver/RowReport.h"
#include "host/foundation/FileOps.h"
#include "host/foundation/InputFile.h"
#include "host/foundation/Printable.h"
#include "host/ui/Application.h"

namespace vl::app {

namespace {

constexpr std::size_t kQuoted = 200;

// The shift divides by 1048576 and drops the remainder, so 3145728 gives "3 MiB".
std::string mib(std::size_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }
std::string kib(std::size_t bytes) { return std::to_string(bytes >> 10) + " KiB"; }

}  // namespace

Result<ScriptInput> ScriptInput::open(const std::string& name) {
  if (name == "-") {
    // A terminal is read as typed; a device that is no terminal (/dev/zero)
    // is no script, as `load` refuses one.
    struct stat st {};
    // If fstat itself fails the script is still accepted, and a read that then fails reports the
    // reason.
    if (FileOps::current().fstat(STDIN_FILENO, &st) == 0 &&
        (S_ISBLK(st.st_mode) || (S_ISCHR(st.st_mode) && !::isatty(STDIN_FILENO))))
      return badRequest("cannot read the script on standard input: not a regular file, pipe or terminal");
    // Not owned, so the destructor leaves standard input open.
    return ScriptInput(STDIN_FILENO, false);
  }
  InputFile in = InputFile::open(name);
  if (in.status != InputFile::Opened) return badRequest("cannot read script " + printable(name) + ": " + in.why());
  // Takes over the descriptor before the size is checked, so that the refusal below closes it on
  // return. next() counts bytes again, because a pipe has no size to check and a file may grow.
  ScriptInput script(in.fd, true);
  if (in.size > kMaxBytes)
    return badRequest("cannot run script " + printable(name) + ": larger than " + mib(kMaxBytes) + " (" +
                      std::to_string(in.size) + " bytes)");
  return script;
}

// The source is left with -1, so only the new object closes the descriptor.
ScriptInput::ScriptInput(ScriptInput&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      owned_(other.owned_),
      ended_(other.ended_),
      buffer_(std::move(other.buffer_)),
      used_(other.used_),
      total_(other.total_) {}

ScriptInput::~ScriptInput() {
  if (owned_ && fd_ >= 0) FileOps::current().close(fd_);
}

// Hands out the next line without its newline. An empty optional means the end, which keeps it
// apart from a blank line: "a", newline, "b" gives "a", "b" and the end, and a final newline adds
// no extra line.
Result<std::optional<std::string>> ScriptInput::next() {
  FileOps& ops = FileOps::current();
  std::size_t searched = used_;
  for (;;) {
    const std::size_t end = buffer_.find('\n', searched);
    // A newline found too far away falls through to the length test below, which then fails too,
    // since the buffer holds at least that many bytes.
    if (end != std::string::npos && end - used_ <= kMaxLine) {
      std::string line = buffer_.substr(used_, end - used_);
      used_ = end + 1;
      return std::optional<std::string>(std::move(line));
    }
    if (buffer_.size() - used_ > kMaxLine) return Failure{"a line longer than " + kib(kMaxLine)};
    if (ended_) {
      if (used_ == buffer_.size()) return std::optional<std::string>();
      std::string line = buffer_.substr(used_);
      used_ = buffer_.size();
      return std::optional<std::string>(std::move(line));
    }
    // Room for more: what was handed out is dropped, so the buffer holds one line at most.
    buffer_.erase(0, used_);
    // What remains has already been searched without finding a newline, so the search goes on from
    // the first new byte.
    used_ = 0;
    searched = buffer_.size();
    char chunk[16384];
    ssize_t n = ops.read(fd_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    // Standard input may be in non-blocking mode; waiting in poll avoids a busy loop.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd_, POLLIN, 0};
      ::poll(&p, 1, -1);
      continue;
    }
    if (n < 0) return Failure{std::string("cannot read the script: ") + std::strerror(errno)};
    if (n == 0) {
      // One more round hands out a last line that has no newline.
      ended_ = true;
      continue;
    }
    total_ += static_cast<std::size_t>(n);
    if (total_ > kMaxBytes) return Failure{"the script is longer than " + mib(kMaxBytes)};
    buffer_.append(chunk, static_cast<std::size_t>(n));
  }
}

std::string quotedCut(std::string_view text) {
  // Characters, not bytes: a cut never splits one.
  std::size_t at = 0, characters = 0;
  while (at < text.size() && characters < kQuoted) {
    // Steps over one lead byte and then its continuation bytes, those of the form 10xxxxxx, so "é"
    // takes two bytes but counts as one character.
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    ++characters;
  }
  if (at == text.size()) return printable(text);
  return printable(text.substr(0, at)) + "... (cut at " + std::to_string(kQuoted) + " characters)";
}

// Splits at blanks, with double quotes keeping blanks inside a word: ab"c d" is the single word
// "abc d". A backslash is special only inside quotes and before a quote or another backslash;
// elsewhere it is kept. Carriage returns count as blanks, so Windows line ends vanish.
Result<std::vector<std::string>> splitScriptLine(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false, quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (quoted) {
      if (c == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
        word += line[++i];
      } else if (c == '"') {
        quoted = false;
      } else {
        word += c;
      }
    } else if (c == '"') {
      // Marks a word as begun even if nothing follows, so "" yields an empty argument.
      quoted = inWord = true;
    } else if (c == ' ' || c == '\t' || c == '\r') {
      if (inWord) words.push_back(std::exchange(word, {}));
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (quoted) return Failure{"unterminated quote"};
  if (inWord) words.push_back(word);
  return words;
}

Result<PSListController*> currentPage(ScriptContext& context) {
  if (PSListController* page = context.session.top()) return page;
  return Failure{"no page is open (use: open PAGE)"};
}

namespace {

// The lines of `text`, without their ends.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
    end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
  }
  return lines;
}

// What a step did, once it is done (failed or not): its lines were printed as
// it went, then what it wrote and posted follows. With --json, one object on
// a line for each step that said anything: "step", "line", the step's own
// document (a page, a view tree), "said" (its lines) and what it wrote.
void tell(ScriptContext& c, const ScriptStep& step, int number, std::ostringstream& said) {
  ActionReport& done = c.actions.report();
  if (!c.json) {
    done.print(c.out);
    return;
  }
  nlohmann::json object = std::exchange(c.document, nlohmann::json::object());
  const std::vector<std::string> lines = linesOf(said.str());
  said.str({});
  const bool wrote = !done.empty();
  if (object.empty() && lines.empty() && !wrote) return;
  object["step"] = step.name;
  object["line"] = number;
  if (!lines.empty()) object["said"] = lines;
  if (wrote) done.addTo(object);
  c.out << jsonText(object) << '\n';
}

}  // namespace

Status runScript(ScriptInput& in, const std::string& name, ScriptContext& context) {
  // With --json the steps' lines are gathered, to be said in each step's object.
  std::ostringstream said;
  std::ostream& actionsOut = context.actions.out();
  if (context.json) context.actions.printTo(said);
  struct Restore {
    UserActions& actions;
    std::ostream& out;
    ~Restore() { actions.printTo(out); }
  } restore{context.actions, actionsOut};
  // Any step may be a snapshot in the middle of a motion.
  Application::shared().setDrawsMotion(true);
  int number = 0;
  for (;;) {
    ++number;
    auto read = in.next();
    if (!read.ok()) {
      context.err << name << ":" << number << ": " << read.reason() << '\n';
      return told();
    }
    if (!*read) break;
    std::string& line = **read;
    // Editors on some systems start a text file with a byte order mark.
    if (number == 1 && line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
    std::size_t start = line.find_first_not_of(" \t\r");
    if (start == std::string::npos || line[start] == '#') continue;
    auto split = splitScriptLine(line);
    // Said at the line it concerns, as a compiler does.
    auto fail = [&](const std::string& why) -> Status {
      context.err << name << ":" << number << ": " << why << '\n';
      return told();
    };
    if (!split.ok()) return fail(split.reason());
    const std::vector<std::string>& words = *split;
    const ScriptStep* step = nullptr;
    for (const ScriptStep& s : scriptSteps())
      if (s.name == words[0]) step = &s;
    if (!step) {
      std::string known;
      for (const ScriptStep& s : scriptSteps()) known += (known.empty() ? "" : ", ") + s.name;
      return fail("unknown step \"" + quotedCut(words[0]) + "\"; steps: " + known);
    }
    std::vector<std::string> args(words.begin() + 1, words.end());
    if (args.size() < step->minArgs || args.size() > step->maxArgs)
      return fail("usage: " + step->name + (step->usage.empty() ? "" : " " + step->usage));
    context.err << std::flush;
    // The step's reason first, then the line that failed.
    Status done = step->run(context, args);
    tell(context, *step, number, said);
    if (!done.ok()) {
      // A reason that quotes a long word of the line quotes it cut, as the line is.
      Failure said = done.failure();
      for (const std::string& word : args)
        if (word.size() > kQuoted)
          for (std::size_t at = said.reason.find(word); at != std::string::npos; at = said.reason.find(word, at + 1))
            said.reason.replace(at, word.size(), quotedCut(word));
      report(Status(said), context.err);
      return fail("step failed: " + quotedCut(std::string_view(line).substr(start)));
    }
  }
  return {};
}

}  // namespace vl::app
