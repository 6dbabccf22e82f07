// The documents agree with the tools: every option namequilt-compose and
// namequilt-list show in --help is in their manual page's OPTIONS, and no
// other; the page's SYNOPSIS is the help's usage lines; and every synopsis
// the README and docs/ show is one of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "process.h"

namespace namequilt::e2e {
namespace {

const std::string kSourceDir = NAMEQUILT_SOURCE_DIR;

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A roff text line with its escapes as they print: \- as -, font changes
// dropped, \[rs] as a backslash.
std::string unescaped(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
    } else if (text[i + 1] == '-') {
      out += '-';
      ++i;
    } else if (text[i + 1] == 'f' && i + 2 < text.size()) {
      i += 2;
    } else if (text.compare(i, 5, "\\[rs]") == 0) {
      out += '\\';
      i += 4;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The arguments of a macro line, split at blanks outside double quotes.
std::vector<std::string> macro_arguments(const std::string& rest) {
  std::vector<std::string> arguments;
  std::string current;
  bool quoted = false;
  bool any = false;
  for (const char c : rest) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (c == ' ' && !quoted) {
      if (any) arguments.push_back(current);
      current.clear();
      any = false;
    } else {
      current += c;
      any = true;
    }
  }
  if (any) arguments.push_back(current);
  return arguments;
}

// One line of a manual page as it prints: a font macro's words (.B, .I) with
// blanks between them, an alternating one's (.BR, .RI, ...) run together.
std::string printed(const std::string& line) {
  if (line.empty() || line[0] != '.') return unescaped(line);
  const std::size_t blank = line.find(' ');
  const std::string macro = line.substr(1, blank == std::string::npos ? blank : blank - 1);
  const std::vector<std::string> arguments =
      macro_arguments(blank == std::string::npos ? "" : line.substr(blank + 1));
  const bool alternating = macro.size() == 2;
  std::string text;
  for (const std::string& argument : arguments) {
    if (!alternating && !text.empty()) text += ' ';
    text += argument;
  }
  return unescaped(text);
}

// The lines of a manual page's section `name`, up to the next section.
std::vector<std::string> section(const std::string& page, const std::string& name) {
  std::vector<std::string> lines;
  bool inside = false;
  for (const std::string& line : lines_of(page)) {
    if (line.starts_with(".SH")) {
      inside = line == ".SH " + name;
      continue;
    }
    if (inside) lines.push_back(line);
  }
  return lines;
}

// The SYNOPSIS as it prints: one line per form, the forms parted by .br.
std::vector<std::string> man_synopses(const std::string& page) {
  std::vector<std::string> synopses(1);
  for (const std::string& line : section(page, "SYNOPSIS")) {
    if (line == ".br") {
      synopses.emplace_back();
      continue;
    }
    if (!synopses.back().empty()) synopses.back() += ' ';
    synopses.back() += printed(line);
  }
  return synopses;
}

// The option names in a piece of text: "--color[=when]" gives --color,
// "-h, -?, --help" gives -h, -? and --help.
std::set<std::string> option_names(const std::string& text) {
  std::set<std::string> names;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool starts = text[i] == '-' && (i == 0 || text[i - 1] == ' ' || text[i - 1] == ',');
    if (!starts) continue;
    std::size_t end = i + 1;
    while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) ||
                                 text[end] == '-' || text[end] == '?')) {
      ++end;
    }
    if (end > i + 1 && text.substr(i, end - i) != "--") names.insert(text.substr(i, end - i));
    i = end;
  }
  return names;
}

// The options of the manual page: the tags of the .TP paragraphs of OPTIONS.
std::set<std::string> man_options(const std::string& page) {
  std::set<std::string> names;
  const std::vector<std::string> lines = section(page, "OPTIONS");
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i] != ".TP") continue;
    const std::set<std::string> tag = option_names(printed(lines[i + 1]));
    names.insert(tag.begin(), tag.end());
  }
  return names;
}

// The options of --help: the first column of its option lines.
std::set<std::string> help_options(const std::string& help) {
  std::set<std::string> names;
  for (const std::string& line : lines_of(help)) {
    if (!line.starts_with("  -")) continue;
    const std::set<std::string> column = option_names(line.substr(2, line.find(' ', 2) - 2));
    names.insert(column.begin(), column.end());
  }
  return names;
}

// The usage lines of --help, without "usage: " and the indent.
std::vector<std::string> help_synopses(const std::string& help, const std::string& tool) {
  std::vector<std::string> synopses;
  for (const std::string& line : lines_of(help)) {
    const std::size_t at = line.find(tool + " ");
    const bool usage = line.starts_with("usage: ") || line.starts_with("       ");
    if (usage && at != std::string::npos) synopses.push_back(line.substr(at));
  }
  return synopses;
}

// Case aside: the page writes placeholders in italics, the help in capitals.
std::string folded(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::vector<std::string> folded(std::vector<std::string> lines) {
  for (std::string& line : lines) line = folded(line);
  return lines;
}

struct Tool {
  std::string name;
  std::string executable;
};

const Tool kTools[] = {{"namequilt-compose", NAMEQUILT_COMPOSE_EXE},
                       {"namequilt-list", NAMEQUILT_LIST_EXE}};

std::string help_of(const Tool& tool) {
  const testing::ProcessResult result = testing::run_process(tool.executable, {"--help"});
  EXPECT_EQ(result.status, 0);
  return result.out;
}

std::string page_of(const Tool& tool) {
  return file_text(kSourceDir + "/man/" + tool.name + ".1");
}

TEST(ManPageAgreesWithHelp, EveryOptionOfTheHelpIsInThePageAndNoOther) {
  for (const Tool& tool : kTools) {
    SCOPED_TRACE(tool.name);
    const std::set<std::string> help = help_options(help_of(tool));
    const std::set<std::string> page = man_options(page_of(tool));
    ASSERT_FALSE(help.empty());
    for (const std::string& option : help) {
      EXPECT_TRUE(page.contains(option)) << option << " is in --help but not in the page";
    }
    for (const std::string& option : page) {
      EXPECT_TRUE(help.contains(option)) << option << " is in the page but not in --help";
    }
  }
}

TEST(ManPageAgreesWithHelp, TheSynopsesAreTheSame) {
  for (const Tool& tool : kTools) {
    SCOPED_TRACE(tool.name);
    const std::vector<std::string> help = help_synopses(help_of(tool), tool.name);
    ASSERT_FALSE(help.empty());
    EXPECT_EQ(folded(man_synopses(page_of(tool))), folded(help));
  }
}

// The README and docs/ show synopses indented as code; each is one of the
// help's, so that no document has a form of its own.
TEST(ManPageAgreesWithHelp, TheDocumentsShowTheHelpsSynopses) {
  std::vector<std::string> documents = {kSourceDir + "/README.md"};
  for (const char* name : {"art", "listing", "placement", "platforms", "development"}) {
    documents.push_back(kSourceDir + "/docs/" + name + ".md");
  }
  for (const Tool& tool : kTools) {
    const std::vector<std::string> help = help_synopses(help_of(tool), tool.name);
    for (const std::string& document : documents) {
      for (const std::string& line : lines_of(file_text(document))) {
        if (!line.starts_with("    " + tool.name + " ")) continue;
        SCOPED_TRACE(document);
        const std::string synopsis = line.substr(4);
        EXPECT_TRUE(std::find(help.begin(), help.end(), synopsis) != help.end())
            << synopsis << " is no synopsis of " << tool.name << " --help";
      }
    }
  }
}

TEST(ManPageReading, OptionsAndSynopsesAreReadAsTheyPrint) {
  EXPECT_EQ(printed(".BR \\-\\-color [= \\fIwhen\\fP ]"), "--color[=when]");
  EXPECT_EQ(printed(".RI [ options ]"), "[options]");
  EXPECT_EQ(printed(".I art disk outfile"), "art disk outfile");
  EXPECT_EQ(printed(".BI \\-\\-png \" file\""), "--png file");
  EXPECT_EQ(option_names("-h, -?, --help"), (std::set<std::string>{"-h", "-?", "--help"}));
  EXPECT_EQ(option_names("--reverse=plain"), (std::set<std::string>{"--reverse"}));
  EXPECT_EQ(option_names("--blank[=40]"), (std::set<std::string>{"--blank"}));
  EXPECT_EQ(help_options("  -h,-?,--help   Print\n  --art[=FORM]   The names\nOptions:\n"),
            (std::set<std::string>{"-h", "-?", "--help", "--art"}));
  EXPECT_EQ(man_synopses(".SH SYNOPSIS\n.B tool\n.RI [ options ]\n.I disk\n.br\n.B tool\n"
                         ".BR \\-\\-art [ =\\fIform\\fP ]\n.SH DESCRIPTION\n"),
            (std::vector<std::string>{"tool [options] disk", "tool --art[=form]"}));
}

}  // namespace
}  // namespace namequilt::e2e
