#include "app/simulator/SimulatorPage.h"

#include <string_view>

namespace vl::app {

// Made at build time from simulator.html.
extern const std::string_view kSimulatorPageHtml;

std::string simulatorPage(const std::string& token) {
  std::string html(kSimulatorPageHtml);
  const std::string mark = "@TOKEN@";
  html.replace(html.find(mark), mark.size(), token);
  return html;
}

}  // namespace vl::app
