#include "simulator/instrument_model.h"

#include <algorithm>
#include <cmath>

namespace simulator {

std::optional<PositionReadings> ReadingsForPosition(HolderKind holder, int position,
                                                    const SpecimenVector& v, double offset1,
                                                    double offset2) {
  if (holder == HolderKind::Automatic) {
    switch (position) {
      case 1: return PositionReadings{1, v.x, v.z};
      case 2: return PositionReadings{2, v.y, v.z};
      case 3: return PositionReadings{3, v.x, v.y};
      default: return std::nullopt;
    }
  }
  const double d1 = offset1;
  const double d2 = offset2;
  switch (position) {
    case 1: return PositionReadings{1, v.x - d1, v.z + d2};
    case 2: return PositionReadings{2, v.y - d1, v.z + d2};
    case 3: return PositionReadings{3, v.x + d1, v.z - d2};
    case 4: return PositionReadings{4, v.y + d1, v.z - d2};
    case 5: return PositionReadings{5, v.x + d1, v.y - d2};
    case 6: return PositionReadings{6, v.x - d1, v.y + d2};
    default: return std::nullopt;
  }
}

InstrumentModel::InstrumentModel(InstrumentConfig config)
    : config_(std::move(config)),
      noiseEngine_(config_.seed),
      garbageEngine_(config_.seed ^ 0x5a5a5a5au),
      range_(config_.range) {}

void InstrumentModel::InjectFault(const Fault& fault) { config_.faults.push_back(fault); }

void InstrumentModel::ClearFaults() { config_.faults.clear(); }

void InstrumentModel::SetSpecimens(std::vector<SpecimenVector> specimens) {
  config_.specimens = std::move(specimens);
  specimenIndex_ = 0;
  cycleUsed_ = false;
}

void InstrumentModel::Receive(char command, Micros at) {
  at = std::max(at, latest_);
  AdvanceTo(at);
  transcript_.push_back({TranscriptEntry::Kind::Received, at, at, std::string(1, command)});
  Handle(command, at);
}

void InstrumentModel::AdvanceTo(Micros now) {
  latest_ = std::max(latest_, now);
  for (;;) {
    auto next = std::min_element(events_.begin(), events_.end(), [](const Event& a, const Event& b) {
      return a.at != b.at ? a.at < b.at : a.order < b.order;
    });
    if (next == events_.end() || next->at > now) return;
    Event event = std::move(*next);
    events_.erase(next);
    RunEvent(event);
  }
}

std::size_t InstrumentModel::Available(Micros now) {
  AdvanceTo(now);
  std::size_t count = 0;
  for (const Scheduled& s : output_) {
    if (s.ready > now) break;
    ++count;
  }
  return count;
}

std::optional<char> InstrumentModel::TakeChar(Micros now) {
  AdvanceTo(now);
  if (output_.empty() || output_.front().ready > now) return std::nullopt;
  char c = output_.front().byte;
  output_.pop_front();
  return c;
}

std::optional<Micros> InstrumentModel::NextReadyTime(Micros now) {
  AdvanceTo(now);
  // Characters go out one after another: nothing sent later can arrive
  // before the first one still on its way.
  if (!output_.empty()) return output_.front().ready;
  std::optional<Micros> next;
  for (const Event& e : events_) {
    if (!next || e.at < *next) next = e.at;
  }
  return next;
}

std::vector<TranscriptEntry> InstrumentModel::TakeTranscript(Micros upTo) {
  AdvanceTo(upTo);
  std::vector<TranscriptEntry> taken;
  std::vector<TranscriptEntry> kept;
  for (TranscriptEntry& entry : transcript_) {
    (entry.at <= upTo ? taken : kept).push_back(std::move(entry));
  }
  transcript_ = std::move(kept);
  std::stable_sort(taken.begin(), taken.end(),
                   [](const TranscriptEntry& a, const TranscriptEntry& b) { return a.at < b.at; });
  return taken;
}

void InstrumentModel::Schedule(Micros at, EventKind kind, std::string line) {
  events_.push_back({at, eventOrder_++, kind, std::move(line)});
}

void InstrumentModel::Reply(std::string_view text, Micros at) {
  Schedule(at + config_.replyDelay, EventKind::Reply, MakeLine(text));
}

void InstrumentModel::CancelEvents(EventKind kind) {
  std::erase_if(events_, [kind](const Event& e) { return e.kind == kind; });
}

bool InstrumentModel::Busy() const {
  return measurement_.has_value() || correctionRunning_ || holderMoving_;
}

void InstrumentModel::Handle(char command, Micros at) {
  const bool automatic = config_.holder == HolderKind::Automatic;
  auto u = static_cast<unsigned char>(command);
  // Line ends, blanks and other control characters are not commands.
  if (u <= 0x20 || u >= 0x7f) return;

  auto stop = [this] {
    measurement_.reset();
    CancelEvents(EventKind::PositionDone);
    holderMoving_ = false;
    CancelEvents(EventKind::HolderMoveDone);
    repeatArmed_ = false;
  };

  if (auto manual = ManualRangeForCommand(command)) {
    range_ = manual;
    Reply(std::string(kRangeTextPrefix) + RangeName(manual->exponent, manual->low, config_.digits),
          at);
    return;
  }
  switch (command) {
    case 'R':
      remote_ = true;
      Reply(kRemoteText, at);
      return;
    case 'Q':
      // Back to the front panel: whatever was measuring stops.
      remote_ = false;
      stop();
      Reply(kLocalText, at);
      return;
    case 'S':
      // A running correction goes on to its end, so that the holder is left
      // in a known state.
      stop();
      Reply(kStopText, at);
      return;
    case 'A':
      range_.reset();
      Reply(kAutoRangeText, at);
      return;
    case 'F':
      // Comes just before "C" when the automatic holder is turned by hand;
      // the correction runs alike, and the prefix has no answer of its own.
      return;
    case 'C':
      if (Busy()) {
        Reply(kBusyText, at);
        return;
      }
      correctionRunning_ = true;
      // The automatic holder reports its correction with holder status
      // lines; the standard holder has none and reports the end only.
      if (automatic) Reply(kCorrectionStartedText, at);
      Schedule(at + config_.replyDelay + config_.correctionTime, EventKind::CorrectionDone);
      return;
    case '@':
      if (Busy()) {
        Reply(kBusyText, at);
        return;
      }
      repeatArmed_ = true;
      Reply(kRepeatText, at);
      return;
    case 'X':
      // Ends a repetition series: the measurement under way is finished and
      // sent. Outside a series there is nothing to end and nothing is sent.
      if (measurement_ && measurement_->repeat) {
        measurement_->exitRequested = true;
      } else {
        repeatArmed_ = false;
      }
      return;
    case 'E':
      if (!automatic) {
        Reply(kIllegalCommandText, at);
      } else if (Busy()) {
        Reply(kBusyText, at);
      } else {
        StartMeasurement({1, 2, 3}, at);
      }
      return;
    case 'i':
    case 'u':
    case 'd':
    case 'g':
    case 'y':
      if (!automatic) {
        Reply(kIllegalCommandText, at);
      } else if (Busy()) {
        Reply(kBusyText, at);
      } else {
        holderMoving_ = true;
        Schedule(at + config_.holderMoveTime, EventKind::HolderMoveDone);
      }
      return;
    default:
      break;
  }
  if (command >= '1' && command <= '6') {
    int position = command - '0';
    if (!ReadingsForPosition(config_.holder, position, {}, 0, 0)) {
      Reply(kIllegalCommandText, at);
    } else if (Busy()) {
      Reply(kBusyText, at);
    } else {
      StartMeasurement({position}, at);
    }
    return;
  }
  Reply(kIllegalCommandText, at);
}

void InstrumentModel::StartMeasurement(std::vector<int> positions, Micros at) {
  if (positions.front() == 1 && cycleUsed_) {
    if (!config_.specimens.empty()) {
      specimenIndex_ = (specimenIndex_ + 1) % config_.specimens.size();
    }
    cycleUsed_ = false;
  }
  measurement_ = Measurement{std::move(positions), 0, repeatArmed_, false};
  repeatArmed_ = false;
  Schedule(at + config_.measureTime, EventKind::PositionDone);
}

double InstrumentModel::Noise() {
  // Uniform in [-1, 1), the same on every platform for a given seed.
  return static_cast<double>(noiseEngine_()) / 2147483648.0 - 1.0;
}

void InstrumentModel::FinishPosition(Micros at) {
  Measurement& m = *measurement_;
  const int position = m.positions[m.index];
  SpecimenVector v;
  if (!config_.specimens.empty()) v = config_.specimens[specimenIndex_];
  PositionReadings readings =
      *ReadingsForPosition(config_.holder, position, v, config_.offset1, config_.offset2);
  const double bound = config_.noise * std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  readings.first += bound * Noise();
  readings.second += bound * Noise();
  if (position != 1) cycleUsed_ = true;

  if (m.repeat && !m.exitRequested) {
    Schedule(at + config_.measureTime, EventKind::PositionDone);
  } else if (m.index + 1 < m.positions.size()) {
    // The next position of the cycle; in a repetition series it is repeated
    // in its turn until the next exit.
    ++m.index;
    m.exitRequested = false;
    Schedule(at + config_.measureTime, EventKind::PositionDone);
  } else {
    measurement_.reset();
  }
  Send(MakeDataLine(readings, RangeSetting{range_}, config_.digits), true, at);
}

void InstrumentModel::RunEvent(const Event& event) {
  switch (event.kind) {
    case EventKind::Reply:
      Send(event.line, false, event.at);
      return;
    case EventKind::PositionDone:
      if (measurement_) FinishPosition(event.at);
      return;
    case EventKind::CorrectionDone:
      correctionRunning_ = false;
      Send(MakeLine(config_.holder == HolderKind::Automatic ? kCorrectionCompleteText
                                                            : kCalibrationOkText),
           false, event.at);
      return;
    case EventKind::HolderMoveDone:
      holderMoving_ = false;
      Send(MakeLine(kOkText), false, event.at);
      return;
  }
}

namespace {

bool ForDataLinesOnly(FaultKind kind) {
  return kind == FaultKind::Overflow || kind == FaultKind::WrongPosition ||
         kind == FaultKind::Exponent;
}

const char* FaultName(FaultKind kind) {
  switch (kind) {
    case FaultKind::Silence: return "silence";
    case FaultKind::PartialLine: return "partial line";
    case FaultKind::Garbage: return "garbage";
    case FaultKind::Overflow: return "overflow";
    case FaultKind::WrongPosition: return "wrong position";
    case FaultKind::SlowCharacters: return "slow characters";
    case FaultKind::Exponent: return "exponent";
  }
  return "fault";
}

}  // namespace

void InstrumentModel::Send(std::string line, bool dataLine, Micros at) {
  Micros gap = 0;
  for (auto it = config_.faults.begin(); it != config_.faults.end(); ++it) {
    Fault& fault = *it;
    bool eligible = (ForDataLinesOnly(fault.kind) || fault.dataLinesOnly) ? dataLine : true;
    if (!eligible) continue;
    if (fault.skip > 0) {
      --fault.skip;
      continue;
    }
    const FaultKind kind = fault.kind;
    transcript_.push_back({TranscriptEntry::Kind::Note, at, at,
                           std::string("fault: ") + FaultName(kind) + " on " +
                               EscapeBytes(line)});
    switch (kind) {
      case FaultKind::Silence:
        line.clear();
        break;
      case FaultKind::PartialLine:
        line.resize(std::min(line.size(), fault.keep));
        break;
      case FaultKind::Garbage:
        for (std::size_t i = 0; i < kVisibleLength && i < line.size(); ++i) {
          char c;
          do {
            c = static_cast<char>('!' + garbageEngine_() % 94);
            // Column 1 would make a data or holder status line of it.
          } while (i == 0 && (c == 'P' || c == 'H'));
          line[i] = c;
        }
        break;
      case FaultKind::Overflow:
        if (line.size() >= kLineLength) {
          std::string text = line.substr(0, 3) + std::string(kOverflowText);
          text.resize(17, ' ');
          text += line.substr(17, 8);
          line = MakeLine(text);
        }
        break;
      case FaultKind::WrongPosition:
        if (line.size() > 1) line[1] = fault.positionChar;
        break;
      case FaultKind::SlowCharacters:
        gap = fault.gap;
        break;
      case FaultKind::Exponent:
        if (line.size() >= kLineLength) line.replace(18, 3, fault.exponent);
        break;
    }
    if (fault.count != Fault::kEveryLine && --fault.count <= 0) config_.faults.erase(it);
    break;
  }
  if (line.empty()) return;

  const Micros start = std::max(at, transmitterFree_);
  Micros ready = start;
  for (std::size_t k = 0; k < line.size(); ++k) {
    ready = start + static_cast<Micros>(k) * gap + (config_.pacing ? CharacterEnd(k) : 0);
    output_.push_back({ready, line[k]});
  }
  transmitterFree_ = ready;
  transcript_.push_back({TranscriptEntry::Kind::Sent, start, ready, std::move(line)});
}

}  // namespace simulator
