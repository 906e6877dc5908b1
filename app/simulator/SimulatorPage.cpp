#include "app/simulator/SimulatorPage.h"

#include <string_view>

namespace vl::app {

// Made at build time from simulator.html.
extern const std::string_view kSimulatorPageHtml;

std::string simulatorPage(const std::string& token, std::uint64_t tab) {
  std::string html(kSimulatorPageHtml);
  for (const auto& [mark, value] : {std::pair<std::string, std::string>{"@TOKEN@", token}, {"@TAB@", std::to_string(tab)}})
    html.replace(html.find(mark), mark.size(), value);
  return html;
}

}  // namespace vl::app
