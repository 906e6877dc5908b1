#pragma once
// Scripts: one session of steps, one a line, so a user or a test can watch a
// page before and after its delayed work. Time moves only with `wait`.

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/driver/UserActions.h"
#include "app/preview/Artwork.h"
#include "host/foundation/Result.h"
#include "host/ui/EventGenerator.h"

namespace vl::app {

struct ScriptContext {
  Session& session;
  UserActions& actions;  // steps print through its `out()`
  std::ostream& out;     // where the runner prints what each step said and wrote
  std::ostream& err;
  bool json = false;  // each step that says anything says it as one JSON object on a line
  // With `json`, what a step shows as a document (a page, a view tree): the members of its line's object.
  nlohmann::json document = nlohmann::json::object();
  // A finger held down between steps (touch-down to touch-up), on the page it touched.
  std::shared_ptr<EventGenerator> heldFinger = nullptr;
  PSListController* heldOn = nullptr;
  UserActions::Before heldBefore{};
  // What the preview step shows as the track's artwork.
  Artwork artwork{};
};

struct ScriptStep {
  std::string name;
  std::string usage;  // arguments, for error messages and --help
  std::size_t minArgs, maxArgs;
  // A failure says why; the runner tells it with the step's line.
  std::function<Status(ScriptContext&, const std::vector<std::string>& args)> run;
};

// Every step the host program knows, in the order `run --help` lists them.
const std::vector<ScriptStep>& scriptSteps();

// Splits a line into words; "double quotes" keep spaces, \" and \\ escape.
Result<std::vector<std::string>> splitScriptLine(const std::string& line);

// A script's lines, read with bounds, so no input (a device, an endless pipe,
// a line with no end) makes the program read without end or hold it all.
class ScriptInput {
 public:
  static constexpr std::size_t kMaxBytes = 16u << 20;  // the whole script
  static constexpr std::size_t kMaxLine = 64u << 10;   // one line, without its end

  // The file `name`, or standard input for "-". A file is opened as `load`
  // opens one: only a regular file, refused past kMaxBytes before any step
  // runs; standard input may be a pipe, a file or a terminal, not another device.
  static Result<ScriptInput> open(const std::string& name);

  // The next line without its end; none at the end of the script. A failure
  // says which bound the script passed, or why it could not be read.
  Result<std::optional<std::string>> next();

  ScriptInput(ScriptInput&& other) noexcept;
  ScriptInput& operator=(ScriptInput&&) = delete;
  ~ScriptInput();

 private:
  ScriptInput(int fd, bool owned) : fd_(fd), owned_(owned) {}
  int fd_ = -1;
  bool owned_ = false;
  bool ended_ = false;
  std::string buffer_;
  std::size_t used_ = 0;   // of the buffer, already handed out
  std::size_t total_ = 0;  // bytes read so far
};

// At most the first 200 characters of `text` (a script's line, a word of
// one), escaped for the terminal; a cut says so.
std::string quotedCut(std::string_view text);

// Runs the script up to its first failing step, whose reason and line it
// prints; that failure comes back as told, with exit status kFailure.
Status runScript(ScriptInput& in, const std::string& name, ScriptContext& context);

// The page on top, for steps that need one.
Result<PSListController*> currentPage(ScriptContext& context);

}  // namespace vl::app
