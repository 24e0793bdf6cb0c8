#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/records.h"
#include "link/console_state.h"
#include "link/instrument_console.h"
#include "platform/file_lock.h"
#include "platform/runtime.h"
#include "reduction/measurement_screen.h"

// What the four measuring programs (TOSK9X, TOSK9, VIRD9X, VIRD9) share
// around their own dialogues: the configuration read before the screen is
// set up, the opening of the start-up dialogue, the console of each program
// and the choice of the data file's name and folder.
namespace instrument_link {

// The remanence programs hand-shake with the instrument and read lines
// within a time limit; the anisotropy programs read blocks of 27
// characters.
enum class Role { Remanence, Anisotropy };

// The console of the program of this role and holder, talking on COM
// portDigit. The remanence programs add their handshake time-out, restart
// advice and printing; the anisotropy programs their help page.
instrument_link::ConsoleProfile MeasuringConsoleProfile(Role role, bool standardHolder,
                                                        const std::string& portDigit);

// The opening of every start-up dialogue: the readings not measured, the
// screen cleared with the soft-key line hidden, then the banner: an empty
// line, the title line, an empty line, the description, an empty line, the
// port line, the configuration-file line and an empty line.
void ShowStartUpBanner(platform::Runtime& runtime, instrument_link::ConsoleState& state,
                       const std::string& titleLine, const std::vector<std::string>& description,
                       const std::string& portDigit);

// TOSK9.FAC read and its conventions checked before the screen is set up,
// then the program on the real machine. Returns the exit status.
int RunMeasuringProgram(
    const std::function<void(platform::Runtime&, const common::ConfigRecord&)>& program);

// The whole run of a measuring program after its construction: the soft
// keys blanked, the start-up dialogue, then the instrument session with its
// main menu until the program ends.
[[noreturn]] void RunMeasuringSession(platform::Runtime& runtime,
                                      instrument_link::InstrumentConsole& console,
                                      const std::function<void()>& startUpDialogue,
                                      const std::function<instrument_link::SoftKeyMenu()>& mainMenu);

// The discard question at the end of a specimen's entry: an empty line,
// "KILL DATA  [Y/N] ?", one key without echo, a line end. True for Y or y.
bool AskKillData(platform::Runtime& runtime);

// The line of one holder position: the standard holder's, or the
// automatic holder's (with the cubic turn when cubicSpecimen).
void ShowHolderPositionLine(platform::TextScreen& screen, int position,
                            const common::PositionValues& values, bool standardHolder,
                            bool cubicSpecimen, reduction::CubicTurnedValues& turned);

inline constexpr const char* kInvalidPath = "Invalid path ! ";

// Whether a typed output or geological file name can name a file in the
// chosen folder: no path separator ("\" or "/"), no control character and
// nothing outside ASCII. The length is not tested here.
bool FileNameAcceptable(std::string_view name);

// The data file's name (1 to 8 characters, FileNameAcceptable), asked with
// prompt until one fits; a name that does not is asked again without a
// message.
std::string AskFileName(platform::Runtime& runtime, std::string_view prompt);

// An empty line, then the folder asked with prompt: an empty answer is the
// current folder, any other gets a "\" at its end unless it has one.
std::string AskOutputPath(platform::Runtime& runtime, std::string_view prompt);

// "Invalid path ! " on its own line and a beep: the folder is asked again.
void RefusePath(platform::Runtime& runtime);

// What the start-up makes of the data file fileName in the typed folder
// outputPath, before it is opened.
enum class OutputFileCheck {
  Writable,
  // The folder does not exist: "Invalid path ! " with a beep, the folder
  // is asked again.
  InvalidPath,
  // The file (an existing one for appending, a new one in its folder)
  // cannot be written: the dialogue says so with the reason and a beep,
  // and the name is asked again, so that nothing is measured for a file
  // that cannot take it.
  Unwritable,
  // Another program holds the file (LockDataFile): the dialogue says so
  // with who holds it and a beep, and the name is asked again.
  InUse,
};
OutputFileCheck CheckOutputFile(platform::Runtime& runtime, const std::string& outputPath,
                                const std::string& fileName);

// Takes the data file fileName, opened by the start-up, for this program
// until it lets it go or ends, as the serial port is taken: one program
// writes a data file. Writable when lock now holds it; InUse when another
// program holds it, and Unwritable when it cannot be locked at all, each
// told as CheckOutputFile tells its refusals. Any lock held before is let
// go first.
OutputFileCheck LockDataFile(platform::Runtime& runtime, const std::string& fileName,
                             platform::FileLock& lock);

// The lines that tell the operator why the file is not written to.
std::vector<std::string> UnwritableLines(const std::string& fileName, const std::string& reason);
// The lines that tell the operator that another program holds the file.
std::vector<std::string> InUseLines(const std::string& fileName, const std::string& reason);

}  // namespace instrument_link
