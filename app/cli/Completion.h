#pragma once
// Shell completion: the program names its own candidates (`velumine-prefs
// complete WORDS...`), so the shell's script stays a few lines and always
// knows the pages, rows and choices of the device root in use.

#include <CLI/CLI.hpp>
#include <functional>
#include <string>
#include <vector>

#include "app/driver/RowCatalog.h"

namespace vl::app {

// Where the pages and rows come from; either may give nothing.
struct CompletionSource {
  std::function<std::vector<std::string>()> pages;
  std::function<std::vector<RowFacts>(const std::string& page)> rows;
};

// Candidates that stand for the shell's own completion of names.
inline constexpr const char* kCompleteFiles = "@files";
inline constexpr const char* kCompleteFolders = "@folders";

// The candidates for the last of `words` (the command line after the
// program's name; the last word is the one being completed, maybe empty).
std::vector<std::string> completions(const CLI::App& cli, const std::vector<std::string>& words,
                                     const CompletionSource& source);

}  // namespace vl::app
