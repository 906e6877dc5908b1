#pragma once
// Scripts: one session of steps, one a line, so a user or a test can watch a
// page before and after its delayed work. Time moves only with `wait`.

#include <functional>
#include <memory>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "app/driver/UserActions.h"
#include "host/foundation/Result.h"
#include "host/ui/EventGenerator.h"

namespace vl::app {

struct ScriptContext {
  Session& session;
  UserActions& actions;
  std::ostream& out;
  std::ostream& err;
  bool json = false;  // `show` prints one JSON object a line
  // A finger held down between steps (touch-down to touch-up), on the page it touched.
  std::shared_ptr<EventGenerator> heldFinger = nullptr;
  PSListController* heldOn = nullptr;
  UserActions::Before heldBefore{};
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

// Runs the script up to its first failing step, whose reason and line it
// prints; that failure comes back as told, with exit status kFailure.
Status runScript(std::istream& in, const std::string& name, ScriptContext& context);

// The page on top, for steps that need one.
Result<PSListController*> currentPage(ScriptContext& context);

}  // namespace vl::app
