// The screen model against what the operator sees: the probe program
// renders a known screen through the real terminal code in a
// pseudo-terminal, and every visible cell of the emulated terminal must
// show the model's character and colours: the code page's glyphs under a
// UTF-8 locale, the terminal's line-drawing set or ASCII under an ASCII one.
// Also: keys arrive whole, a small terminal and one that cannot place the
// cursor are refused, and the terminal is given back on every way out.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp437.h"
#include "platform/screen.h"
#include "tests/e2e/pty_session.h"
#include "tests/e2e/screen_probe_content.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

constexpr auto kWait = 10s;  // generous for loaded machines; passing runs take milliseconds

ProgramOptions ProbeMode(const std::string& mode) {
  ProgramOptions options;
  options.argv = {SCREEN_RENDER_PROBE, mode};
  return options;
}

// The terminal's colour number of a PC colour (PC blue 1 is the
// terminal's blue 4, PC red 4 its red 1; 8-15 the bright ones).
int TerminalColour(int pc) {
  static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kAnsi[pc & 7] + (pc & 8);
}

std::string Hex(char32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

// The character the terminal is to show for a code page byte.
using ExpectedGlyph = std::function<char32_t(unsigned char)>;

// What the tests' terminal emulator shows for a letter of the VT100's
// line-drawing set; the letters below 0x60 (screen's arrows and block) it
// shows as themselves.
char32_t SpecialGraphic(char letter) {
  switch (letter) {
    case '`': return U'\u25C6';
    case 'a': return U'\u2592';
    case 'f': return U'\u00B0';
    case 'g': return U'\u00B1';
    case 'j': return U'\u2518';
    case 'k': return U'\u2510';
    case 'l': return U'\u250C';
    case 'm': return U'\u2514';
    case 'n': return U'\u253C';
    case 'q': return U'\u2500';
    case 't': return U'\u251C';
    case 'u': return U'\u2524';
    case 'v': return U'\u2534';
    case 'w': return U'\u252C';
    case 'x': return U'\u2502';
    case 'y': return U'\u2A7D';
    case 'z': return U'\u2A7E';
    case '{': return U'\u03C0';
    case '}': return U'\u00A3';
    case '~': return U'\u00B7';
    default: return static_cast<char32_t>(letter);
  }
}

// The letters of the line-drawing sets of screen and xterm (their terminfo
// acsc).
constexpr std::string_view kScreenLineDrawing = "+,-.0`afghijklmnopqrstuvwxyz{|}~";
constexpr std::string_view kXtermLineDrawing = "`afgijklmnopqrstuvwxyz{|}~";

// Under an ASCII locale: the glyphs of ASCII as they are, then the
// terminal's line-drawing characters where its set has the letter, then the
// ASCII stand-ins.
ExpectedGlyph AsciiLocaleGlyph(std::string_view lineDrawing) {
  return [lineDrawing](unsigned char c) {
    char32_t u = platform::Cp437ToUnicode(c);
    if (u < 0x80) return u;
    char letter = platform::Cp437ToLineDrawing(c);
    if (letter != 0 && lineDrawing.find(letter) != std::string_view::npos) return SpecialGraphic(letter);
    return static_cast<char32_t>(platform::Cp437ToAscii(c));
  };
}

// Differences between the model's visible screen and the terminal's (as
// much of it as the terminal holds).
std::vector<std::string> Differences(const PtySession& terminal, const platform::TextScreen& model,
                                     const ExpectedGlyph& glyph = platform::Cp437ToUnicode) {
  std::vector<std::string> differences;
  int rows = std::min(platform::kScreenRows, terminal.Rows());
  int columns = std::min(platform::kScreenColumns, terminal.Columns());
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= columns; ++column) {
      platform::Cell want = model.VisibleCell(row, column);
      TermCell got = terminal.Cell(row, column);
      char32_t wantCh = glyph(want.ch);
      int wantFg = TerminalColour(model.PaletteColour(want.foreground & 15));
      int wantBg = TerminalColour(model.PaletteColour(want.background));
      bool wantBlink = want.foreground >= 16;
      int gotFg = got.foreground;
      if (got.bold && gotFg >= 0 && gotFg < 8) gotFg += 8;  // bright through bold
      bool same = got.ch == wantCh && gotFg == wantFg && got.background == wantBg &&
                  got.blink == wantBlink && !got.reverse;
      if (!same && differences.size() < 20) {
        differences.push_back("row " + std::to_string(row) + " column " + std::to_string(column) +
                              ": want " + Hex(wantCh) + " fg " + std::to_string(wantFg) + " bg " +
                              std::to_string(wantBg) + (wantBlink ? " blink" : "") + ", got " +
                              Hex(got.ch) + " fg " + std::to_string(got.foreground) + " bg " +
                              std::to_string(got.background) + (got.bold ? " bold" : "") +
                              (got.blink ? " blink" : "") + (got.reverse ? " reverse" : ""));
      }
    }
  }
  if (rows < platform::kScreenRows || columns < platform::kScreenColumns) return differences;
  if (terminal.CursorVisible() != model.CursorVisible())
    differences.push_back(std::string("cursor ") + (terminal.CursorVisible() ? "shown" : "hidden"));
  if (model.CursorVisible() && (terminal.CursorRow() != model.VisibleCursorRow() ||
                                terminal.CursorColumn() != model.VisibleCursorColumn()))
    differences.push_back("cursor at " + std::to_string(terminal.CursorRow()) + "," +
                          std::to_string(terminal.CursorColumn()));
  return differences;
}

// The letters and digits of text, as a test name.
std::string Identifier(const std::string& text) {
  std::string name;
  for (char c : text)
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') name += c;
  return name;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

bool ShowsModel(PtySession& terminal, const platform::TextScreen& model,
                const ExpectedGlyph& glyph = platform::Cp437ToUnicode) {
  return terminal.WaitUntil([&] { return Differences(terminal, model, glyph).empty(); }, After(kWait));
}

// The characters of cells first to last of a row.
std::u32string CellText(const PtySession& terminal, int row, int first, int last) {
  std::u32string text;
  for (int column = first; column <= last; ++column) text += terminal.Cell(row, column).ch;
  return text;
}

// The terminal is as it was before the program started: main screen,
// cursor shown, line settings back.
void ExpectRestored(const PtySession& terminal) {
  EXPECT_FALSE(terminal.AltScreen()) << terminal.Dump();
  EXPECT_TRUE(terminal.CursorVisible());
  termios now = terminal.TerminalSettings();
  const termios& before = terminal.InitialTerminalSettings();
  EXPECT_EQ(now.c_lflag, before.c_lflag);
  EXPECT_EQ(now.c_iflag, before.c_iflag);
  EXPECT_EQ(now.c_oflag, before.c_oflag);
  EXPECT_TRUE(now.c_lflag & ICANON);
  EXPECT_TRUE(now.c_lflag & ECHO);
}

TEST(ScreenTerminalE2E, RenderedCellsMatchTheModelAndFollowItsChanges) {
  platform::TextScreen model;
  DrawProbeStage(model, 0);
  PtySession terminal(ProbeMode("render"));
  ASSERT_TRUE(ShowsModel(terminal, model)) << Joined(Differences(terminal, model)) << terminal.Dump();
  EXPECT_TRUE(terminal.AltScreen());
  // The panel is drawn with the line-drawing characters themselves.
  EXPECT_EQ(terminal.RowText(11).substr(0, 3), "\u2592");
  EXPECT_NE(terminal.RowText(11).find("\u2554\u2550\u2550"), std::string::npos);
  EXPECT_NE(terminal.RowText(25).find("1REMOTE 2  C/C  3REPEAT"), std::string::npos);

  terminal.SendKey(TermKey::Enter);
  DrawProbeStage(model, 1);
  ASSERT_TRUE(ShowsModel(terminal, model)) << Joined(Differences(terminal, model)) << terminal.Dump();
  EXPECT_TRUE(terminal.ScreenContains("HIDDEN PAGE TWO"));

  terminal.SendKey(TermKey::Enter);
  std::optional<ExitStatus> status = terminal.WaitForExit(After(kWait));
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->ExitedWith(0)) << status->Describe() << terminal.Output();
  ExpectRestored(terminal);
}

TEST(ScreenTerminalE2E, TerminalLentOutIsInLineModeAndComesBackRedrawn) {
  platform::TextScreen model;
  DrawProbeStage(model, 0);
  PtySession terminal(ProbeMode("suspend"));
  ASSERT_TRUE(ShowsModel(terminal, model)) << Joined(Differences(terminal, model));
  terminal.SendKey(TermKey::Enter);
  ASSERT_TRUE(terminal.WaitForText("probe: terminal lent out", After(kWait))) << terminal.Dump();
  EXPECT_FALSE(terminal.AltScreen());
  EXPECT_TRUE(terminal.TerminalSettings().c_lflag & ICANON);
  terminal.SendKeys("back\r");
  ASSERT_TRUE(terminal.WaitUntil([&] { return terminal.AltScreen() && Differences(terminal, model).empty(); },
                                 After(kWait)))
      << Joined(Differences(terminal, model)) << terminal.Dump();
  EXPECT_FALSE(terminal.TerminalSettings().c_lflag & ICANON);
  terminal.SendKey(TermKey::Esc);
  std::optional<ExitStatus> status = terminal.WaitForExit(After(kWait));
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->ExitedWith(0)) << status->Describe();
  ExpectRestored(terminal);
}

// One key as the terminal sends it, and the name the probe must show for
// it; an empty name means the bytes must be dropped whole.
struct KeyCase {
  std::optional<TermKey> key;
  std::string bytes;
  std::string name;
};

TEST(ScreenTerminalE2E, EveryKeyArrivesAsOneKeyAndForeignSequencesAreDropped) {
  std::vector<KeyCase> cases;
  for (int n = 1; n <= 12; ++n) cases.push_back({FunctionTermKey(n), "", "F" + std::to_string(n)});
  cases.push_back({TermKey::Esc, "", "Esc"});
  cases.push_back({TermKey::Up, "", "Up"});
  cases.push_back({TermKey::Down, "", "Down"});
  cases.push_back({TermKey::Left, "", "Left"});
  cases.push_back({TermKey::Right, "", "Right"});
  cases.push_back({TermKey::Enter, "", "Enter"});
  cases.push_back({TermKey::Backspace, "", "Backspace"});
  cases.push_back({TermKey::Tab, "", "Tab"});
  cases.push_back({{}, "\n", "Enter"});
  cases.push_back({{}, "\x08", "Backspace"});
  // Other terminals' forms of the same keys.
  cases.push_back({{}, "\x1b[11~", "F1"});
  cases.push_back({{}, "\x1b[A", "Up"});
  cases.push_back({{}, "\x1b[[B", "F2"});
  // Keys the programs do not take: dropped whole, never as their bytes.
  cases.push_back({{}, "\x1b[1;2P", ""});  // shift F1
  cases.push_back({{}, "\x1b[3~", ""});    // Delete
  cases.push_back({{}, "\x1bx", ""});      // Alt x
  cases.push_back({{}, "\x03", ""});       // Ctrl-C does not end the program
  cases.push_back({{}, "\xe2\x82\xac", ""});  // the euro sign is not in the code page
  cases.push_back({{}, "a", "char 61"});
  cases.push_back({{}, "Z", "char 5A"});
  cases.push_back({{}, "\xc3\xa9", "char 82"});  // e acute
  cases.push_back({{}, "\xc2\xb5", "char E6"});  // micro sign
  cases.push_back({{}, "b", "char 62"});          // the probe rings the bell

  PtySession terminal(ProbeMode("keys"));
  ASSERT_TRUE(terminal.WaitForText("probe: keys", After(kWait))) << terminal.Dump();
  int n = 0;
  for (const KeyCase& c : cases) {
    if (c.key)
      terminal.SendKey(*c.key);
    else
      terminal.SendKeys(c.bytes);
    if (c.name.empty()) continue;  // the next key's number shows it was dropped
    ++n;
    std::string line = "key " + std::to_string(n) + ": " + c.name;
    ASSERT_TRUE(terminal.WaitForText(line, After(kWait))) << "waiting for \"" << line << "\"\n"
                                                          << terminal.Dump();
  }
  EXPECT_TRUE(terminal.WaitUntil([&] { return terminal.Bells() == 1; }, After(kWait)));
  terminal.SendKeys("q");
  std::optional<ExitStatus> status = terminal.WaitForExit(After(kWait));
  ASSERT_TRUE(status);
  // "q" was taken as one more key, and ended the probe.
  EXPECT_TRUE(status->ExitedWith(0)) << status->Describe();
}

// Under an ASCII locale (C and POSIX are the same) nothing but ASCII goes
// to the terminal: the frames and the shade are its line-drawing set, and
// what the set lacks, or all of it on a terminal without one, is drawn in
// ASCII.
struct AsciiLocaleCase {
  const char* locale;
  const char* type;
  std::string_view lineDrawing;  // the letters of the type's set
  const char* switchOn;          // its smacs, or nothing for a type without a set
  int columns;
  // The probe's panel: the top, a separator and the bottom (left end,
  // middle, right end), a side and the shaded ground.
  std::u32string_view top, separator, bottom;
  char32_t side, shade;
};

// A row of the probe's settings panel, columns 28 to 50: the left end, 21
// times the middle and the right end.
std::u32string PanelRow(std::u32string_view ends) {
  return ends[0] + std::u32string(21, ends[1]) + ends[2];
}

class ScreenTerminalAsciiLocaleE2E : public ::testing::TestWithParam<AsciiLocaleCase> {};

TEST_P(ScreenTerminalAsciiLocaleE2E, FramesAndShadesAreDrawnWithTheTerminalsLineDrawingSetOrAscii) {
  const AsciiLocaleCase& c = GetParam();
  platform::TextScreen model;
  DrawProbeStage(model, 0);
  ProgramOptions options = ProbeMode("render");
  options.env = {{"LC_ALL", c.locale}, {"TERM", c.type}, {"TERMINFO", TEST_TERMINFO}};
  PtySession terminal(options, 25, c.columns);
  ExpectedGlyph glyph = AsciiLocaleGlyph(c.lineDrawing);
  ASSERT_TRUE(ShowsModel(terminal, model, glyph)) << Joined(Differences(terminal, model, glyph)) << terminal.Dump();
  EXPECT_EQ(CellText(terminal, 11, 28, 50), PanelRow(c.top)) << terminal.Dump();
  EXPECT_EQ(CellText(terminal, 12, 28, 28), std::u32string(1, c.side));
  EXPECT_EQ(CellText(terminal, 14, 28, 50), PanelRow(c.separator));
  EXPECT_EQ(CellText(terminal, 18, 28, 50), PanelRow(c.bottom));
  EXPECT_EQ(CellText(terminal, 10, 1, 80), std::u32string(80, c.shade));
  EXPECT_EQ(FirstNonAscii(terminal.Output()), "");
  if (c.switchOn != nullptr) {
    EXPECT_NE(terminal.Output().find(c.switchOn), std::string::npos) << "the line-drawing set was not switched on";
  } else {
    EXPECT_EQ(terminal.Output().find('\x0e'), std::string::npos);    // the VT100's and screen's smacs
    EXPECT_EQ(terminal.Output().find("\x1b(0"), std::string::npos);  // xterm's
  }

  terminal.SendKey(TermKey::Enter);
  DrawProbeStage(model, 1);
  ASSERT_TRUE(ShowsModel(terminal, model, glyph)) << Joined(Differences(terminal, model, glyph)) << terminal.Dump();
  terminal.SendKey(TermKey::Enter);
  std::optional<ExitStatus> status = terminal.WaitForExit(After(kWait));
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->ExitedWith(0)) << status->Describe();
  ExpectRestored(terminal);
}

// The double frame in single lines, the shade as the checker board; in
// ASCII "+=+", "|", "+-+" and "#". xterm in a wider window: the emulator
// repeats a character (xterm's rep) wrongly when the repetition ends in the
// last column. tosk9-plain is screen without its line-drawing set.
constexpr std::u32string_view kTop = U"\u250C\u2500\u2510";
constexpr std::u32string_view kSeparator = U"\u251C\u2500\u2524";
constexpr std::u32string_view kBottom = U"\u2514\u2500\u2518";
INSTANTIATE_TEST_SUITE_P(
    Screen, ScreenTerminalAsciiLocaleE2E,
    ::testing::Values(
        AsciiLocaleCase{"C", "screen", kScreenLineDrawing, "\x0e", 80, kTop, kSeparator, kBottom, U'\u2502', U'\u2592'},
        AsciiLocaleCase{"POSIX", "screen", kScreenLineDrawing, "\x0e", 80, kTop, kSeparator, kBottom, U'\u2502',
                        U'\u2592'},
        AsciiLocaleCase{"C", "xterm-256color", kXtermLineDrawing, "\x1b(0", 100, kTop, kSeparator, kBottom, U'\u2502',
                        U'\u2592'},
        AsciiLocaleCase{"C", "tosk9-plain", "", nullptr, 80, U"+=+", U"+-+", U"+=+", U'|', U'#'}),
    [](const ::testing::TestParamInfo<AsciiLocaleCase>& info) {
      return Identifier(std::string(info.param.locale) + "_" + info.param.type);
    });

// Under a Latin-1 locale the letters Latin-1 has go out as its bytes, the
// frames and the shade as the line-drawing set. The emulator reads UTF-8:
// the panel is read from its screen, the letters from the bytes sent.
TEST(ScreenTerminalE2E, UnderALatin1LocaleItsLettersAreSentAsThemselvesAndFramesAsLineDrawing) {
#ifndef TEST_LOCALES
  GTEST_SKIP() << "no Latin-1 locale could be built on this computer";
#else
  ProgramOptions options = ProbeMode("render");
  options.env = {{"LOCPATH", TEST_LOCALES}, {"LC_ALL", "en_US.ISO-8859-1"}, {"TERM", "screen"}};
  PtySession terminal(options);
  const std::u32string bottom = PanelRow(kBottom);
  ASSERT_TRUE(terminal.WaitUntil([&] { return CellText(terminal, 18, 28, 50) == bottom; }, After(kWait)))
      << terminal.Dump();
  EXPECT_EQ(CellText(terminal, 11, 28, 50), PanelRow(kTop));
  EXPECT_EQ(CellText(terminal, 10, 1, 80), std::u32string(80, U'\u2592'));
  // The code page from 0x80: C cedilla, u and e with diaeresis and acute.
  EXPECT_NE(terminal.Output().find("\xC7\xFC\xE9"), std::string::npos);
  // No UTF-8 frame or shade (U+2500 to U+25BF).
  for (const char* lead : {"\xE2\x94", "\xE2\x95", "\xE2\x96"})
    EXPECT_EQ(terminal.Output().find(lead), std::string::npos) << lead;
  terminal.SendKey(TermKey::Enter);
  terminal.SendKey(TermKey::Enter);
  std::optional<ExitStatus> status = terminal.WaitForExit(After(kWait));
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->ExitedWith(0)) << status->Describe();
#endif
}

// A locale named in the environment but not installed here: the C library
// falls back to ASCII, but the name says the terminal shows UTF-8.
TEST(ScreenTerminalE2E, AUtf8LocaleThatIsNotInstalledStillGetsTheGlyphs) {
  platform::TextScreen model;
  DrawProbeStage(model, 0);
  ProgramOptions options = ProbeMode("render");
  options.env = {{"LC_ALL", "xx_XX.UTF-8"}};
  PtySession terminal(options);
  ASSERT_TRUE(ShowsModel(terminal, model)) << Joined(Differences(terminal, model)) << terminal.Dump();
  EXPECT_NE(terminal.Output().find("\u2554\u2550\u2550"), std::string::npos);
}

// A terminal type the screens cannot be shown on is refused before anything
// is sent to the terminal: only the message comes out.
struct RefusedTerminal {
  const char* type;
  const char* message;
};

class ScreenTerminalRefusedE2E : public ::testing::TestWithParam<RefusedTerminal> {};

TEST_P(ScreenTerminalRefusedE2E, TerminalTypeIsRefusedWithAMessage) {
  ProgramOptions options = ProbeMode("render");
  options.env = {{"TERM", GetParam().type}, {"TERMINFO", TEST_TERMINFO}};
  PtySession terminal(options);
  std::optional<ExitStatus> status = terminal.WaitForExit(After(kWait));
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->ExitedWith(1)) << status->Describe();
  EXPECT_EQ(terminal.Output(), std::string(GetParam().message) + "\r\n");
  EXPECT_TRUE(terminal.ScreenContains(GetParam().message)) << terminal.Dump();
  ExpectRestored(terminal);
}

INSTANTIATE_TEST_SUITE_P(
    Screen, ScreenTerminalRefusedE2E,
    ::testing::Values(
        RefusedTerminal{"no-such-terminal", "The terminal type \"no-such-terminal\" is not known on this computer"},
        RefusedTerminal{"dumb", "The terminal type \"dumb\" cannot place the cursor, which the screens need"},
        RefusedTerminal{"tosk9-glass",
                        "The terminal type \"tosk9-glass\" cannot place the cursor, which the screens need"}),
    [](const ::testing::TestParamInfo<RefusedTerminal>& info) { return Identifier(info.param.type); });

TEST(ScreenTerminalE2E, LargerTerminalShowsTheScreenInItsTopLeftCorner) {
  platform::TextScreen model;
  DrawProbeStage(model, 0);
  PtySession terminal(ProbeMode("render"), 30, 100);
  ASSERT_TRUE(ShowsModel(terminal, model)) << Joined(Differences(terminal, model)) << terminal.Dump();
}

TEST(ScreenTerminalE2E, WindowThatShrinksKeepsTheProgramAndIsRedrawnWhenItGrows) {
  platform::TextScreen model;
  DrawProbeStage(model, 0);
  PtySession terminal(ProbeMode("render"));
  ASSERT_TRUE(ShowsModel(terminal, model)) << Joined(Differences(terminal, model));
  terminal.Resize(20, 60);
  ASSERT_TRUE(ShowsModel(terminal, model)) << Joined(Differences(terminal, model)) << terminal.Dump();
  EXPECT_FALSE(terminal.Exited());
  terminal.Resize(25, 80);
  ASSERT_TRUE(ShowsModel(terminal, model)) << Joined(Differences(terminal, model)) << terminal.Dump();
  terminal.SendKey(TermKey::Enter);
  DrawProbeStage(model, 1);
  ASSERT_TRUE(ShowsModel(terminal, model)) << Joined(Differences(terminal, model)) << terminal.Dump();
  terminal.SendKey(TermKey::Enter);
  std::optional<ExitStatus> status = terminal.WaitForExit(After(kWait));
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->ExitedWith(0)) << status->Describe();
}

TEST(ScreenTerminalE2E, TerminalSmallerThan80By25IsRefusedWithAMessage) {
  PtySession terminal(ProbeMode("render"), 20, 70);
  std::optional<ExitStatus> status = terminal.WaitForExit(After(kWait));
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->ExitedWith(1)) << status->Describe();
  EXPECT_NE(terminal.Output().find(
                "The terminal must be at least 80 columns by 25 rows (this one has 70 by 20)"),
            std::string::npos)
      << terminal.Dump();
  EXPECT_TRUE(terminal.ScreenContains("The terminal must be at least 80 columns by 25 rows")) << terminal.Dump();
  ExpectRestored(terminal);
}

class ScreenTerminalSignalE2E : public ::testing::TestWithParam<int> {};

TEST_P(ScreenTerminalSignalE2E, TerminalIsRestoredWhenASignalEndsTheProgram) {
  int sig = GetParam();
  platform::TextScreen model;
  DrawProbeStage(model, 0);
  PtySession terminal(ProbeMode("wait"));
  ASSERT_TRUE(ShowsModel(terminal, model)) << Joined(Differences(terminal, model));
  terminal.Signal(sig);
  std::optional<ExitStatus> status = terminal.WaitForExit(After(kWait));
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->KilledBy(sig)) << status->Describe();
  ExpectRestored(terminal);
  EXPECT_TRUE(terminal.ScreenContains("probe: main screen before the terminal was taken")) << terminal.Dump();
}

INSTANTIATE_TEST_SUITE_P(Screen, ScreenTerminalSignalE2E,
                         ::testing::Values(SIGTERM, SIGINT, SIGHUP, SIGQUIT),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(sigabbrev_np(info.param));
                         });

class ScreenTerminalFaultE2E : public ::testing::TestWithParam<const char*> {};

TEST_P(ScreenTerminalFaultE2E, TerminalIsRestoredAfterAFatalFault) {
  platform::TextScreen model;
  DrawProbeStage(model, 0);
  PtySession terminal(ProbeMode(GetParam()));
  ASSERT_TRUE(ShowsModel(terminal, model)) << Joined(Differences(terminal, model));
  terminal.SendKey(TermKey::Enter);
  std::optional<ExitStatus> status = terminal.WaitForExit(After(kWait));
  ASSERT_TRUE(status);
  // A sanitizer build reports the fault and ends in its own way; either
  // way the program did not end normally.
  EXPECT_FALSE(status->ExitedWith(0)) << status->Describe();
  ExpectRestored(terminal);
}

INSTANTIATE_TEST_SUITE_P(Screen, ScreenTerminalFaultE2E, ::testing::Values("segv", "abort"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

}  // namespace
}  // namespace e2e
