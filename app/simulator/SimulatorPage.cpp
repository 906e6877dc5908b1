#include "app/simulator/SimulatorPage.h"

#include <nlohmann/json.hpp>

#include <span>

#include "host/foundation/Assert.h"

namespace vl::app {

// Made at build time from the files in page/.
extern const std::span<const EmbeddedFile> kSimulatorPageFiles;

namespace {

// The page's template: served only at "/", with the server's part filled in.
constexpr std::string_view kTemplate = "index.html";

// How the page shows the screen, in CSS pixels: the border drawn round it,
// the margin kept below it, and the smallest scale it is shrunk to in a
// window too short for it. The page both draws and measures clicks with these.
constexpr int kScreenBorder = 10;
constexpr int kPageMargin = 16;
constexpr double kSmallestScale = 0.4;

std::string_view templateText() {
  for (const EmbeddedFile& f : kSimulatorPageFiles)
    if (f.name == kTemplate) return f.text;
  VL_ASSERT(false, "the page's template is built into the program");
  return {};
}

}  // namespace

std::string simulatorPage(const std::string& token, std::uint64_t tab) {
  nlohmann::json config{{"token", token},
                        {"tab", tab},
                        {"screen", {{"border", kScreenBorder}, {"margin", kPageMargin}, {"smallestScale", kSmallestScale}}}};
  // Inside a script element: no "<" may end it early.
  std::string json;
  for (char c : config.dump()) json += c == '<' ? std::string("\\u003c") : std::string(1, c);
  std::string html(templateText());
  const std::string_view mark = "@CONFIG@";
  const std::size_t at = html.find(mark);
  VL_ASSERT(at != std::string::npos, "the page's template has a place for the server's part");
  if (at != std::string::npos) html.replace(at, mark.size(), json);
  return html;
}

const EmbeddedFile* simulatorPageFile(std::string_view name) {
  if (name == kTemplate) return nullptr;
  for (const EmbeddedFile& f : kSimulatorPageFiles)
    if (f.name == name) return &f;
  return nullptr;
}

}  // namespace vl::app
