// --help and --version of the desktop programs, on command lines as a user
// or Qt's own options make them.
#include "ProgramOptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace lp;

namespace {

// Runs the handling of standard options, the refusal of arguments and the choice of platform on
// command lines built in memory. Answer puts a program path in front of the arguments, captures
// standard output and returns it with the status. An empty status means that the program should
// carry on, while a number is the exit code to end with. The platform test works on the real
// environment of the process, so it saves three variables first and puts them back at the end.
const TProgramHelp kHelp{QStringLiteral("bookreviews"), QStringLiteral("Browses book reviews."),
                         QStringLiteral("code"), QStringLiteral("The editor-mode code."),
                         QStringLiteral("Reviews live in /srv/reviews/tomeview.db.")};

struct TAnswer {
  std::optional<int> Status;
  std::string Out;
};

// Takes the arguments by value because it adds to them and then hands out pointers into its own
// strings.
TAnswer Answer(std::vector<std::string> args) {
  // A full path, while the expected lines start with the bare "bookreviews".
  args.insert(args.begin(), "/opt/x/bin/bookreviews");
  std::vector<char *> argv;
  // Comes after the insert, which may move the strings; a pointer taken earlier could be left
  // dangling.
  for (std::string &a : args) argv.push_back(a.data());
  testing::internal::CaptureStdout();
  const std::optional<int> status = AnswerStandardOptions(int(argv.size()), argv.data(), kHelp);
  return {status, testing::internal::GetCapturedStdout()};
}

// Serves only to show the failing command line in a message.
std::string Join(const std::vector<std::string> &args) {
  std::string s;
  for (const std::string &a : args) s += a + ' ';
  return s;
}

TEST(AnswerStandardOptions, AnswersHelpAndVersionWhereverTheyStand) {
  const struct {
    const char *name;
    std::vector<std::string> args;
    const char *firstLine;
  } rows[] = {
      {"long help", {"--help"}, "Usage: bookreviews [options] [code]"},
      {"short help", {"-h"}, "Usage: bookreviews [options] [code]"},
      {"long version", {"--version"}, "bookreviews " LP_TEST_VERSION},
      {"short version", {"-v"}, "bookreviews " LP_TEST_VERSION},
      {"after the code", {"Ed.Kai", "--version"}, "bookreviews " LP_TEST_VERSION},
      {"after Qt options",
       {"-platform", "offscreen", "-style", "fusion", "--help"},
       "Usage: bookreviews [options] [code]"},
  };
  for (const auto &row : rows) {
    const TAnswer answer = Answer(row.args);
    EXPECT_EQ(answer.Status, 0) << row.name;
    // Compares the text up to the first line break, so the rest of the help can change without
    // touching this table.
    EXPECT_EQ(answer.Out.substr(0, answer.Out.find('\n')), row.firstLine) << row.name;
  }
}

TEST(AnswerStandardOptions, HelpEndsWithTheProgramsNotes) {
  const TAnswer answer = Answer({"--help"});
  EXPECT_NE(answer.Out.find("Browses book reviews."), std::string::npos) << answer.Out;
  EXPECT_NE(answer.Out.find("The editor-mode code."), std::string::npos) << answer.Out;
  // The last place where the note occurs must be exactly its own length before the end, so nothing
  // may follow it.
  EXPECT_EQ(answer.Out.rfind("Reviews live in /srv/reviews/tomeview.db.\n"),
            answer.Out.size() - std::string("Reviews live in /srv/reviews/tomeview.db.\n").size())
      << answer.Out;
}

// The program goes on, and prints nothing, for everything else; in
// particular Qt's single-dash words that contain an h or a v.
TEST(AnswerStandardOptions, LeavesEveryOtherCommandLineToTheProgram) {
  // An option has to match as a whole word: "-visual" is not -v, and "-reverse" contains both an
  // h-like trap of letters and a v without being either option. After "--" even "--help" is an
  // ordinary argument.
  const std::vector<std::string> rows[] = {
      {},
      {"Ed.Kai"},
      {"-reverse"},
      {"-visual", "1"},
      {"-style", "fusion", "Ed.Kai"},
      {"--", "--help"},
      {"--unknown"},
  };
  for (const auto &args : rows) {
    const TAnswer answer = Answer(args);
    EXPECT_FALSE(answer.Status.has_value()) << Join(args);
    EXPECT_EQ(answer.Out, "") << Join(args);
  }
}

TEST(RefuseArguments, RefusesWhatQtLeftOver) {
  // The first entry is the program's own name, so a list of one holds no argument and gives no
  // status.
  EXPECT_FALSE(RefuseArguments({QStringLiteral("calendardemo")}, kHelp).has_value());
  testing::internal::CaptureStderr();
  // The message names the program from kHelp, "bookreviews", and not from the first entry of the
  // list. The 2 is the exit status for the caller.
  EXPECT_EQ(RefuseArguments({QStringLiteral("calendardemo"), QStringLiteral("x")}, kHelp), 2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "bookreviews: unexpected argument 'x': the program takes none (see bookreviews "
            "--help)\n");
}

// In a Wayland session with XWayland there, and no platform chosen, a
// program that needs screen positions runs on XWayland; any explicit choice
// of the user stands, and outside a Wayland session nothing changes.
TEST(PreferX11OnWayland, ChoosesXWaylandOnlyWhenTheUserDidNot) {
  const struct {
    const char *Name;
    const char *Wayland, *Display, *Platform; // nullptr: unset
    std::vector<std::string> Args;
    bool Chose;
    // nullptr means that the variable must still be unset afterwards, which is not the same as
    // being empty.
    const char *PlatformAfter;
  } rows[] = {
      {"Wayland with XWayland, no choice", "wayland-0", ":1", nullptr, {}, true, "xcb"},
      {"the environment chose", "wayland-0", ":1", "wayland", {}, false, "wayland"},
      {"-platform chose", "wayland-0", ":1", nullptr, {"-platform", "wayland"}, false, nullptr},
      {"--platform=wayland chose",
       "wayland-0",
       ":1",
       nullptr,
       {"--platform=wayland"},
       false,
       nullptr},
      {"-platform after -- is an argument",
       "wayland-0",
       ":1",
       nullptr,
       {"--", "-platform"},
       true,
       "xcb"},
      {"no XWayland", "wayland-0", nullptr, nullptr, {}, false, nullptr},
      {"an X11 session", nullptr, ":1", nullptr, {}, false, nullptr},
  };
  const QByteArray saved[] = {qgetenv("WAYLAND_DISPLAY"), qgetenv("DISPLAY"),
                              qgetenv("QT_QPA_PLATFORM")};
  // qgetenv returns an empty array both for an unset variable and for an empty one, so whether it
  // was set has to be kept apart.
  const bool had[] = {qEnvironmentVariableIsSet("WAYLAND_DISPLAY"),
                      qEnvironmentVariableIsSet("DISPLAY"),
                      qEnvironmentVariableIsSet("QT_QPA_PLATFORM")};
  // A null value removes the variable rather than emptying it. Every row sets all three, so an
  // "xcb" left by one row cannot look like the user's choice in the next.
  auto set = [](const char *Name, const char *Value) {
    if (Value)
      qputenv(Name, Value);
    else
      qunsetenv(Name);
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.Name);
    set("WAYLAND_DISPLAY", row.Wayland);
    set("DISPLAY", row.Display);
    set("QT_QPA_PLATFORM", row.Platform);
    std::vector<std::string> args{"toolbardemo"};
    args.insert(args.end(), row.Args.begin(), row.Args.end());
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    // The result tells whether the function made the choice itself. It is false both when the user
    // had already chosen and when the session gives no reason to choose.
    EXPECT_EQ(PreferX11OnWayland(static_cast<int>(argv.size()), argv.data()), row.Chose);
    if (row.PlatformAfter)
      EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), QByteArray(row.PlatformAfter));
    else
      EXPECT_FALSE(qEnvironmentVariableIsSet("QT_QPA_PLATFORM"));
  }
  const char *names[] = {"WAYLAND_DISPLAY", "DISPLAY", "QT_QPA_PLATFORM"};
  // Puts the environment back for the tests that run later in the same process; a variable that
  // was unset before is removed again.
  for (int i = 0; i < 3; ++i) set(names[i], had[i] ? saved[i].constData() : nullptr);
}

} // namespace
