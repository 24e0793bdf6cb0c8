#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "simulator/instrument_lines.h"
#include "simulator/transcript.h"

// A stand-in for the spinner magnetometer (MK-9 with the standard holder,
// MK-9X with the automatic holder): single-character commands come in with
// their arrival times, lines go out with the times their characters have
// arrived at the computer. Pure logic: no I/O and no clock of its own.
namespace simulator {

enum class HolderKind {
  Automatic,  // MK-9X: "E" measures positions 1, 2, 3; "1" to "3" one each
  Standard,   // MK-9: the operator turns the specimen; "1" to "6" one each
};

// A specimen's magnetization in A/m in the specimen frame (x, y, z).
struct SpecimenVector {
  double x = 0;
  double y = 0;
  double z = 0;
};

enum class FaultKind {
  Silence,         // the line is not sent at all
  PartialLine,     // only the first `keep` characters go out (no LF)
  Garbage,         // the 25 visible characters are random printable ones
  Overflow,        // a data line becomes an overflow line
  WrongPosition,   // a data line carries `positionChar` in column 2
  SlowCharacters,  // a pause of `gap` between two characters of the line
  Exponent,        // a data line carries `exponent` in columns 19-21
};

// A fault acts on the lines the instrument sends: it lets `skip` eligible
// lines pass unharmed, then spoils the next `count` (kEveryLine: all of them
// from then on). Overflow and WrongPosition are for data lines only; the
// others act on every line unless dataLinesOnly is set.
struct Fault {
  static constexpr int kEveryLine = -1;
  FaultKind kind = FaultKind::Silence;
  bool dataLinesOnly = false;
  int skip = 0;
  int count = 1;
  char positionChar = '0';
  std::size_t keep = kLineLength - 1;
  Micros gap = 300'000;
  // Sign and two digits, an exponent no instrument range has.
  std::string exponent = "+99";
};

struct InstrumentConfig {
  HolderKind holder = HolderKind::Automatic;
  // One vector per measuring cycle; the cycles go through the list and start
  // again at its beginning. A cycle begins when position 1 is started (by "E"
  // or "1") after another position has been measured.
  std::vector<SpecimenVector> specimens = {{0.0123, -0.0045, 0.0321}};
  // Range at power-on; nullopt is auto range.
  std::optional<ManualRange> range;
  std::uint32_t seed = 1;
  // Each reading is off by at most this fraction of the specimen's modulus
  // (uniformly distributed), before it is rounded to the range's last digit.
  double noise = 0.002;
  // Standard holder: the two offsets (A/m) that enter the readings with a sign
  // depending on the position, as the position fit of the standard holder
  // assumes them.
  double offset1 = 0;
  double offset2 = 0;
  Micros measureTime = 4'000'000;  // per holder position
  Micros replyDelay = 20'000;      // from a command to the start of its reply
  Micros correctionTime = 5'000'000;
  Micros holderMoveTime = 1'000'000;  // "i", "u", "d", "g", "y"
  // Off: every line arrives whole at the moment it is sent.
  bool pacing = true;
  DigitStyle digits = DigitStyle::BlankLeading;
  std::vector<Fault> faults;
};

// The two readings a holder position delivers for the vector: automatic
// holder 1 (x, z), 2 (y, z), 3 (x, y); standard holder 1 (x - D1, z + D2),
// 2 (y - D1, z + D2), 3 (x + D1, z - D2), 4 (y + D1, z - D2),
// 5 (x + D1, y - D2), 6 (x - D1, y + D2). nullopt for a position the holder
// does not have.
std::optional<PositionReadings> ReadingsForPosition(HolderKind holder, int position,
                                                    const SpecimenVector& vector, double offset1,
                                                    double offset2);

class InstrumentModel {
 public:
  explicit InstrumentModel(InstrumentConfig config = {});

  // A character from the computer arrives at time at. Times never go back:
  // a time before the latest one counts as the latest one.
  void Receive(char command, Micros at);

  // Characters that have arrived by now and were not taken yet.
  std::size_t Available(Micros now);
  std::optional<char> TakeChar(Micros now);
  // The earliest time at which a character may arrive after now, or nullopt
  // when the instrument has nothing under way (it then waits for commands).
  std::optional<Micros> NextReadyTime(Micros now);
  // Runs the instrument up to now: measurements and corrections that have
  // finished send their lines.
  void AdvanceTo(Micros now);

  // Takes the transcript entries that lie at or before upTo, in time order.
  std::vector<TranscriptEntry> TakeTranscript(Micros upTo);

  void InjectFault(const Fault& fault);
  void ClearFaults();
  // New specimens: the next cycle starts with the first of them.
  void SetSpecimens(std::vector<SpecimenVector> specimens);

  const InstrumentConfig& Config() const { return config_; }
  bool RemoteMode() const { return remote_; }
  std::optional<ManualRange> Range() const { return range_; }
  bool Measuring() const { return measurement_.has_value(); }
  bool CorrectionRunning() const { return correctionRunning_; }
  bool RepeatArmed() const { return repeatArmed_; }
  // Index into the specimen list of the vector being measured.
  std::size_t SpecimenIndex() const { return specimenIndex_; }

 private:
  enum class EventKind { Reply, PositionDone, CorrectionDone, HolderMoveDone };
  struct Event {
    Micros at;
    std::uint64_t order;
    EventKind kind;
    std::string line;  // Reply
  };
  struct Measurement {
    std::vector<int> positions;
    std::size_t index = 0;
    bool repeat = false;
    bool exitRequested = false;
  };
  struct Scheduled {
    Micros ready;
    char byte;
  };

  void Handle(char command, Micros at);
  void Schedule(Micros at, EventKind kind, std::string line = {});
  void Reply(std::string_view text, Micros at);
  void RunEvent(const Event& event);
  void StartMeasurement(std::vector<int> positions, Micros at);
  void FinishPosition(Micros at);
  void CancelEvents(EventKind kind);
  bool Busy() const;
  // Sends a line from time at on (after what the transmitter still has to
  // send), through the faults.
  void Send(std::string line, bool dataLine, Micros at);
  double Noise();

  InstrumentConfig config_;
  std::mt19937 noiseEngine_;
  std::mt19937 garbageEngine_;
  std::vector<Event> events_;
  std::uint64_t eventOrder_ = 0;
  std::deque<Scheduled> output_;
  Micros transmitterFree_ = 0;
  Micros latest_ = 0;
  std::vector<TranscriptEntry> transcript_;

  bool remote_ = false;
  std::optional<ManualRange> range_;
  bool repeatArmed_ = false;
  bool correctionRunning_ = false;
  bool holderMoving_ = false;
  std::optional<Measurement> measurement_;
  std::size_t specimenIndex_ = 0;
  // Set once a position other than 1 has been measured in the current cycle.
  bool cycleUsed_ = false;
};

}  // namespace simulator
