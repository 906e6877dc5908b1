#include "app/script/Script.h"

#include "host/foundation/Printable.h"

namespace vl::app {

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

Status runScript(std::istream& in, const std::string& name, ScriptContext& context) {
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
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
      return fail("unknown step \"" + printable(words[0]) + "\"; steps: " + known);
    }
    std::vector<std::string> args(words.begin() + 1, words.end());
    if (args.size() < step->minArgs || args.size() > step->maxArgs)
      return fail("usage: " + step->name + (step->usage.empty() ? "" : " " + step->usage));
    context.err << std::flush;
    // The step's reason first, then the line that failed.
    if (Status done = step->run(context, args); !done.ok()) {
      report(done, context.err);
      return fail("step failed: " + printable(line.substr(start)));
    }
  }
  return {};
}

}  // namespace vl::app
