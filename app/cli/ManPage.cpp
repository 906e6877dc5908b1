/*
 * Prints the manual page as roff source, built from the same CLI11 definition that parses the
 * command line, so the two agree on commands and options. printManPage() writes the sections in
 * order and calls options() once for the program and once for each visible subcommand. Names,
 * descriptions and footers go through roff() before they reach the stream, while the macros around
 * them are written raw.
 */
#include "app/cli/ManPage.h"

#include <sstream>
#include <string>

namespace vl::app {

namespace {

// Text as roff shows it: backslashes kept, no line read as a request.
std::string roff(const std::string& s) {
  // A dot or quote at the start of a line would be read as a request, so "\&" goes before it: ".x"
  // becomes "\&.x". Inside a line both stay as they are.
  std::string out;
  bool lineStart = true;
  for (char c : s) {
    if (lineStart && (c == '.' || c == '\'')) out += "\\&";
    if (c == '\\')
      out += "\\e";
    else if (c == '-')
      out += "\\-";
    else
      out += c;
    lineStart = c == '\n';
  }
  return out;
}

// Short names come first, giving for example "-o, --output".
std::string optionName(const CLI::Option* o) {
  std::string name;
  for (const auto& n : o->get_snames()) name += (name.empty() ? "-" : ", -") + n;
  for (const auto& n : o->get_lnames()) name += (name.empty() ? "--" : ", --") + n;
  return name;
}

void options(const CLI::App& app, std::ostream& out) {
  for (const CLI::Option* o : app.get_options()) {
    if (o->get_group().empty() || o == app.get_help_ptr()) continue;
    out << ".TP\n";
    if (o->get_positional()) {
      out << ".I " << roff(o->get_name()) << "\n";
    } else {
      out << ".B " << roff(optionName(o));
      // Only options that take a value show a type after the name.
      if (o->get_type_size_min() > 0) out << " \\fI" << roff(o->get_type_name()) << "\\fR";
      out << "\n";
    }
    out << roff(o->get_description()) << "\n";
  }
}

std::string usage(const CLI::App& sub) {
  std::string u = "velumine-prefs " + sub.get_name();
  for (const CLI::Option* o : sub.get_options()) {
    if (!o->get_positional() || o->get_group().empty()) continue;
    // Required arguments stand bare and optional ones in brackets, as in "name PAGE [ROW]".
    u += o->get_required() ? " " + o->get_name() : " [" + o->get_name() + "]";
  }
  return u;
}

}  // namespace

void printManPage(const CLI::App& cli, std::ostream& out) {
  std::string description = cli.get_description();
  // The NAME section needs one short line, so the description is cut at its first full stop or
  // line break, then a leading "label: " is dropped. "Tool: Shows pages. More" gives "Shows
  // pages"; with neither mark the whole text is used.
  std::string summary = description.substr(0, description.find_first_of(".\n"));
  if (auto colon = summary.find(": "); colon != std::string::npos) summary = summary.substr(colon + 2);
  out << ".TH VELUMINE\\-PREFS 1 \"\" \"velumine-prefs\" \"User Commands\"\n"
      << ".SH NAME\nvelumine\\-prefs \\- " << roff(summary) << "\n"
      << ".SH SYNOPSIS\n.B velumine\\-prefs\n[\\fIOPTIONS\\fR] [\\fICOMMAND\\fR [\\fIARGUMENTS\\fR]]\n"
      << ".SH DESCRIPTION\n" << roff(description) << "\n"
      << ".SH OPTIONS\n";
  options(cli, out);
  out << ".SH COMMANDS\n";
  for (const CLI::App* sub : cli.get_subcommands([](const CLI::App* a) { return !a->get_group().empty(); })) {
    out << ".SS \"" << roff(usage(*sub)) << "\"\n" << roff(sub->get_description()) << "\n";
    options(*sub, out);
    // Subcommands inherit the program's footer; only their own is theirs to show.
    if (!sub->get_footer().empty() && sub->get_footer() != cli.get_footer()) out << ".PP\n.nf\n" << roff(sub->get_footer()) << "\n.fi\n";
  }
  if (!cli.get_footer().empty()) {
    out << ".SH \"EXIT STATUS AND FILES\"\n";
    std::istringstream footer(cli.get_footer());
    // Each footer line becomes its own paragraph, as roff would otherwise join them into one.
    for (std::string paragraph; std::getline(footer, paragraph);) out << ".PP\n" << roff(paragraph) << "\n";
  }
}

}  // namespace vl::app
