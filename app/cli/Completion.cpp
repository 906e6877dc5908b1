#include "app/cli/Completion.h"

#include <algorithm>
#include <set>

#include "app/driver/UserActions.h"
#include "app/preview/Artwork.h"

namespace vl::app {

namespace {

// The word is cut at '=', so "--device=ipad" is looked up as "--device". Names must match whole,
// and an unknown option gives null, which takesValue() accepts.
const CLI::Option* optionNamed(const CLI::App& app, const std::string& word) {
  std::string name = word.substr(0, word.find('='));
  for (const CLI::Option* o : app.get_options()) {
    if (!o->nonpositional()) continue;
    for (const auto& n : o->get_lnames())
      if ("--" + n == name) return o;
    for (const auto& n : o->get_snames())
      if ("-" + n == name) return o;
  }
  return nullptr;
}

// With "--name=value" the value is already in the word, so the next word must not be consumed.
// Flags have a minimum size of 0 and take none.
bool takesValue(const CLI::Option* o, const std::string& word) {
  return o && o->get_type_size_min() > 0 && word.find('=') == std::string::npos;
}

std::vector<std::string> optionNames(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::Option* o : app.get_options()) {
    // In CLI11 an empty group hides an option from help, so it is not offered here either.
    if (!o->nonpositional() || o->get_group().empty() || o == app.get_help_ptr()) continue;
    for (const auto& n : o->get_lnames()) names.push_back("--" + n);
  }
  return names;
}

std::string text(const Value& v) { return v.asString() ? *v.asString() : v.describe(); }

// Rows a command acts on, by what it does with them.
bool fits(const std::string& command, const RowFacts& r) {
  if (command == "describe") return true;
  if (command == "get" || command == "reset") return r.holdsSetting();
  if (command == "set")
    return r.cell == "PSSwitchCell" || r.cell == "PSSliderCell" || r.cell == "PSLinkListCell" ||
           r.cell == "PSEditTextCell";
  if (command == "press") return r.cell == "PSButtonCell" || r.cell == "PSLinkCell" || r.cell == "PSLinkListCell";
  if (command == "enter") return r.cell == "PSSliderCell";
  if (command == "colour") return r.cell == "PSLinkCell" && r.holdsSetting();
  // show, snapshot and list end here, so no row is offered after their page.
  return false;
}

}  // namespace

std::vector<std::string> completions(const CLI::App& cli, const std::vector<std::string>& words,
                                     const CompletionSource& source) {
  const std::string current = words.empty() ? std::string() : words.back();
  const CLI::App* command = nullptr;
  std::vector<std::string> positionals;
  const CLI::Option* pendingOption = nullptr;  // the word being completed is this option's value
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    const std::string& w = words[i];
    pendingOption = nullptr;
    if (w.size() > 1 && w[0] == '-') {
      const CLI::Option* o = optionNamed(command ? *command : cli, w);
      if (!o && command) o = optionNamed(cli, w);
      if (takesValue(o, w)) {
        if (i + 2 == words.size())
          pendingOption = o;
        else
          ++i;
      }
      continue;
    }
    if (!command) {
      for (const CLI::App* sub : cli.get_subcommands([](const CLI::App*) { return true; }))
        if (sub->get_name() == w) command = sub;
      if (command) continue;
    }
    positionals.push_back(w);
  }

  std::vector<std::string> found;
  const std::string name = command ? command->get_name() : "";
  if (pendingOption) {
    const std::string& option = pendingOption->get_lnames().empty() ? "" : pendingOption->get_lnames().front();
    if (option == "device") found = {"iphone", "iphone6plus", "ipad"};
    if (option == "orientation") found = {"portrait", "landscape"};
    if (option == "root" || (option == "output" && name == "snapshot")) return {kCompleteFolders};
    if (option == "output") return {kCompleteFiles};
    if (option == "artwork") {
      // A sample's name, else a file of the user's.
      for (const std::string& n : Artwork::sampleNames())
        if (n.compare(0, current.size(), current) == 0) found.push_back(n);
      if (found.empty()) return {kCompleteFiles};
    }
  } else if (name == "preview") {
    if (positionals.empty()) found = {"lock", "music"};
  } else if (current.size() > 0 && current[0] == '-') {
    found = optionNames(command ? *command : cli);
  } else if (!command) {
    for (const CLI::App* sub : cli.get_subcommands([](const CLI::App* a) { return !a->get_group().empty(); }))
      found.push_back(sub->get_name());
  } else if ((name == "run" || name == "load") && positionals.empty()) {
    return {kCompleteFiles};
  } else if (positionals.empty()) {
    static const std::set<std::string> onPages{"show",  "set",   "press", "enter",    "colour", "snapshot",
                                               "get",   "reset", "list",  "describe"};
    if (onPages.count(name) && source.pages) found = source.pages();
  } else if (positionals.size() == 1 && source.rows) {
    for (const RowFacts& r : source.rows(positionals[0]))
      if (fits(name, r)) found.push_back(r.id);
    if (name == "press") found.push_back(UserActions::kRightBarButtonWord);
  } else if (positionals.size() == 2 && name == "set" && source.rows) {
    for (const RowFacts& r : source.rows(positionals[0])) {
      if (r.id != positionals[1]) continue;
      if (r.cell == "PSSwitchCell") found = {"on", "off"};
      for (std::size_t i = 0; i < r.values.size(); ++i) {
        found.push_back(text(r.values[i]));
        if (i < r.titles.size() && text(r.titles[i]) != text(r.values[i])) found.push_back(text(r.titles[i]));
      }
    }
  }
  std::vector<std::string> matching;
  for (std::string& c : found)
    if (c.compare(0, current.size(), current) == 0 &&
        std::find(matching.begin(), matching.end(), c) == matching.end())
      matching.push_back(std::move(c));
  return matching;
}

}  // namespace vl::app
