#pragma once

// Small helpers of the programs' end-to-end runs.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/child_process.h"
#include "tests/e2e/pty_session.h"

namespace e2e {

// The text without its trailing blanks.
inline std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The commands of a simulator transcript, in order: entries "time < C".
inline std::vector<std::string> ReceivedCommands(const std::string& transcript) {
  std::vector<std::string> commands;
  std::size_t start = 0;
  for (std::size_t end; (end = transcript.find('\n', start)) != std::string::npos;
       start = end + 1) {
    const std::string line = transcript.substr(start, end - start);
    if (line.size() > 12 && line.substr(9, 3) == " < ") commands.push_back(line.substr(12));
  }
  return commands;
}

// The commands in the simulator's transcript at path satisfy done: waits
// for them until the deadline, since the simulator logs a command a moment
// after the program sent it (the last ones may come in after the program
// has ended), and otherwise says which commands it logged.
inline ::testing::AssertionResult CommandsShow(
    const std::string& transcriptPath,
    const std::function<bool(const std::vector<std::string>&)>& done, Deadline deadline) {
  std::vector<std::string> commands;
  WaitForFileContents(
      transcriptPath,
      [&](const std::string& transcript) {
        commands = ReceivedCommands(transcript);
        return done(commands);
      },
      deadline);
  if (done(commands)) return ::testing::AssertionSuccess();
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  failure << "the instrument received:";
  for (const std::string& c : commands) failure << " " << c;
  return failure;
}

// The simulator logged exactly these commands, waited for as CommandsShow
// does.
inline ::testing::AssertionResult CommandsAre(const std::string& transcriptPath,
                                              const std::vector<std::string>& expected,
                                              Deadline deadline) {
  return CommandsShow(
      transcriptPath, [&](const std::vector<std::string>& c) { return c == expected; }, deadline);
}

// The last commands the simulator logged are these.
inline ::testing::AssertionResult CommandsEndWith(const std::string& transcriptPath,
                                                  const std::vector<std::string>& last,
                                                  Deadline deadline) {
  return CommandsShow(
      transcriptPath,
      [&](const std::vector<std::string>& c) {
        return c.size() >= last.size() && std::equal(last.begin(), last.end(), c.end() - static_cast<long>(last.size()));
      },
      deadline);
}

// The row, without its trailing blanks, shows text: waits for it until the
// deadline, and otherwise says what the row and the screen showed.
inline ::testing::AssertionResult RowShows(PtySession& session, int row, std::string_view text,
                                           Deadline deadline) {
  const std::string shown = session.WaitForRowText(row, text, deadline);
  if (shown == text) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "row " << row << " shows \"" << shown << "\", not \""
                                       << text << "\"\n"
                                       << session.Dump();
}

// The row begins with prefix: waits for it as RowShows does.
inline ::testing::AssertionResult RowStartsWith(PtySession& session, int row,
                                                std::string_view prefix, Deadline deadline) {
  const std::string shown = session.WaitForRowStart(row, prefix, deadline);
  if (shown.rfind(prefix, 0) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "row " << row << " shows \"" << Trimmed(shown)
                                       << "\", which does not begin with \"" << prefix << "\"\n"
                                       << session.Dump();
}

// The row holds text somewhere: waits for it as RowShows does.
inline ::testing::AssertionResult RowContains(PtySession& session, int row, std::string_view text,
                                              Deadline deadline) {
  const std::string shown = session.WaitForRow(
      row, [&](const std::string& r) { return r.find(text) != std::string::npos; }, deadline);
  if (shown.find(text) != std::string::npos) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "row " << row << " shows \"" << Trimmed(shown)
                                       << "\", without \"" << text << "\"\n"
                                       << session.Dump();
}

// The soft-key line begins with F1 and its label (the menu that is up):
// waits for it until the deadline.
inline ::testing::AssertionResult SoftKeysFrom(PtySession& session, const std::string& firstLabel,
                                               Deadline deadline) {
  if (session.WaitUntil([&] { return session.RowText(25).substr(0, 7) == "1" + firstLabel; }, deadline)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "soft keys not from \"" << firstLabel << "\"\n" << session.Dump();
}

// The screen holds text somewhere: waits for it until the deadline.
inline ::testing::AssertionResult ScreenShows(PtySession& session, std::string_view text,
                                              Deadline deadline) {
  if (session.WaitForText(text, deadline)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "not on the screen: \"" << text << "\"\n"
                                       << session.Dump();
}

// ORVAN's PAFA.SAV: orientation parameters 6, 90, 6, 0, no demagnetizing
// factor, nominal volume 10; the factors 4 ("P") and 9 ("L"); both groups
// marked valid, so that no dialog comes before the first record.
inline std::string OrvanParamFactorFile() {
  const std::string marker = "|     \r\n";
  std::string file = "       6      90       6       0       0   10.00" + marker;
  file += "       4       9";
  for (int i = 0; i < 6; ++i) file += "       0";
  file += marker + "       P       L";
  for (int i = 0; i < 6; ++i) file += "       0";
  return file + marker;
}

// A line of an anisotropy data file: an isotropic specimen of 0.01 A/m per
// unit field in the standard design. Along each of the six magnetizing
// directions x+y, x-y, y+z, y-z, x+z, -x+z the remanence is the direction's
// unit vector times 0.01, written through the data file's templates.
inline std::string IsotropicDataLine(const std::string& name) {
  const char* plus = " 70.71E-04";
  const char* minus = "-70.71E-04";
  const char* zero = "  0.00E+00";
  const std::vector<const char*> values = {plus, plus,  zero, plus, minus, zero, zero,  plus, plus,
                                           zero, plus,  minus, plus, zero, plus, minus, zero, plus};
  std::string line = name + ", 500E-07, 200E-04";
  for (const char* v : values) line += std::string(",") + v;
  return line + "\r\n";
}

}  // namespace e2e
