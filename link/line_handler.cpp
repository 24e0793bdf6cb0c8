#include "link/line_handler.h"

#include <cmath>

#include "common/number_text.h"
#include "link/instrument_protocol.h"

namespace instrument_link {

namespace {

float PowerOfTen(float exponent) { return std::pow(10.0f, exponent); }

bool IsWholePosition(float position) {
  return position >= 1 && position <= 6 && position == std::floor(position);
}

// A reading scaled by factor is still the number it was measured as: finite,
// and not 0 unless it was 0.
bool ScalesCleanly(float reading, float factor) {
  const float scaled = reading * factor;
  return std::isfinite(reading) && std::isfinite(scaled) && (reading == 0 || scaled != 0);
}

}  // namespace

void ShowInLogColumn(platform::TextScreen& screen, int row, std::string_view text) {
  std::string field(text);
  if (field.size() < kLogWidth) field.resize(kLogWidth, ' ');
  screen.PutText(row, kLogColumn, field);
}

LineHandler::LineHandler(platform::Runtime& runtime, ConsoleState& state,
                         const LineHandlerProfile& profile, ReductionHooks hooks,
                         std::function<ReceivedLine()> readLine)
    : runtime_(runtime),
      state_(state),
      profile_(profile),
      hooks_(std::move(hooks)),
      readLine_(std::move(readLine)) {}

void LineHandler::HandleInstrumentLine() {
  runtime_.SetTrap(platform::Trap::Serial, platform::TrapState::Off);
  const ReceivedLine line = readLine_();
  HandleLine(line.text, line.whole);
  runtime_.SetTrap(platform::Trap::Serial, platform::TrapState::On);
}

void LineHandler::HandleLine(const std::string& line, bool whole) {
  // The handler runs between two steps of other code, a dialogue perhaps:
  // its screen writes leave that code's cursor where it was.
  platform::TextScreen& screen = runtime_.Screen();
  const int row = screen.CursorRow();
  const int column = screen.CursorColumn();
  HandleLineAt(line, whole);
  screen.Locate(row, column);
}

void LineHandler::HandleLineAt(const std::string& line, bool whole) {
  if (IsRepeatStatus(line)) StartRepetitionCount();
  state_.messageRow = state_.repetitionCount == 0 ? 1 : state_.messageRow + 1;
  if (profile_.holderStatusLines) HandleHolderStatus(line);
  if (state_.messageRow > profile_.logLastRow) state_.messageRow = 1;
  ShowLogged(line);

  if (IsLocalStatus(line)) state_.remoteMode = 0;
  if (IsRepeatStatus(line) && profile_.repeatStepsBack) state_.messageRow -= 1;
  if (IsRemoteStatus(line)) state_.remoteMode = 1;

  if (!whole || ClassifyLine(line) != LineKind::Data) return;

  DataLine data = ParseDataLine(NormalizeDataLine(line));
  // A position outside 1-6 has no place among the readings, and a position
  // other than 1 cannot be scaled before a position-1 line has set the
  // reference exponent: such lines are only logged.
  if (!IsWholePosition(data.position)) return;
  const int p = static_cast<int>(data.position);
  if (p != 1 && state_.refExponent == common::notMeasured) return;
  if (!ReadingsFit(data, p)) {
    RefuseReadings();
    return;
  }

  state_.currentPosition = p;
  state_.unitText = data.unitText;
  state_.positionValues(2 * p - 1) = data.firstComponent;
  state_.positionValues(2 * p) = data.secondComponent;
  const float e = data.decimalExponent;

  if (p == 1) {
    // Position 1 measured again under another exponent: the readings already
    // stored are brought to the new one, so every stored reading stays in
    // units of 10 to the power refExponent.
    if (state_.refExponent != common::notMeasured && state_.refExponent != e) {
      ScaleStoredReadings(PowerOfTen(state_.refExponent - e), p);
    }
    state_.refExponent = e;
  }
  if (e > state_.refExponent) {
    HandleInstrumentLineRescale(e, data.rangeText);
    return;
  }
  if (p == 1) runtime_.Screen().PutText(RangeTextRow(), 1, data.rangeText);
  const float factor = PowerOfTen(e - state_.refExponent);
  state_.positionValues(2 * p - 1) *= factor;
  state_.positionValues(2 * p) *= factor;
  HandleInstrumentLineUpdate();
}

bool LineHandler::ReadingsFit(const DataLine& data, int p) const {
  const float e = data.decimalExponent;
  const float unit = PowerOfTen(e);
  if (!std::isfinite(unit) || unit == 0) return false;
  if (!ScalesCleanly(data.firstComponent, unit) || !ScalesCleanly(data.secondComponent, unit)) {
    return false;
  }
  // The factors HandleLineAt will scale the stored and the new readings by.
  float ref = state_.refExponent;
  float storedFactor = 1;
  float newFactor = 1;
  if (p == 1) {
    if (ref != common::notMeasured && ref != e) storedFactor = PowerOfTen(ref - e);
    ref = e;
  }
  if (e > ref) {
    storedFactor = PowerOfTen(ref - e);
  } else {
    newFactor = PowerOfTen(e - ref);
  }
  if (!ScalesCleanly(data.firstComponent, newFactor) ||
      !ScalesCleanly(data.secondComponent, newFactor)) {
    return false;
  }
  if (storedFactor == 1) return true;
  for (int q = 1; q <= 6; ++q) {
    if (q == p || state_.positionValues(2 * q) == common::notMeasured) continue;
    if (!ScalesCleanly(state_.positionValues(2 * q - 1), storedFactor) ||
        !ScalesCleanly(state_.positionValues(2 * q), storedFactor)) {
      return false;
    }
  }
  for (int i = 1; i < state_.repetitionCount && i <= repetitionCapacity; ++i) {
    if (!ScalesCleanly(state_.repetitionFirst[i], storedFactor) ||
        !ScalesCleanly(state_.repetitionSecond[i], storedFactor)) {
      return false;
    }
  }
  return true;
}

void LineHandler::RefuseReadings() {
  runtime_.Screen().PutText(kReadingsRefusedRow, 1, std::string(kReadingsRefusedWidth, ' '));
  runtime_.Screen().PutText(kReadingsRefusedRow, 1, kReadingsRefused);
  readingsRefusalShown_ = true;
  runtime_.Beep();
}

void LineHandler::ClearReadingsRefusal() {
  if (!readingsRefusalShown_) return;
  readingsRefusalShown_ = false;
  platform::TextScreen& screen = runtime_.Screen();
  const int row = screen.CursorRow();
  const int column = screen.CursorColumn();
  screen.PutText(kReadingsRefusedRow, 1, std::string(kReadingsRefusedWidth, ' '));
  screen.Locate(row, column);
}

void LineHandler::HandleInstrumentLineRescale(float exponent, const std::string& rangeText) {
  const float factor = PowerOfTen(state_.refExponent - exponent);
  state_.refExponent = exponent;
  ScaleStoredReadings(factor, state_.currentPosition);
  runtime_.Screen().PutText(RangeTextRow(), 1, rangeText);
  HandleInstrumentLineUpdate();
}

void LineHandler::ScaleStoredReadings(float factor, int exceptPosition) {
  const int remembered = state_.currentPosition;
  for (int p = 1; p <= 6; ++p) {
    if (p == exceptPosition || state_.positionValues(2 * p) == common::notMeasured) continue;
    state_.positionValues(2 * p - 1) *= factor;
    state_.positionValues(2 * p) *= factor;
    state_.currentPosition = p;
    if (hooks_.showPositionLine) hooks_.showPositionLine(p);
  }
  state_.currentPosition = remembered;
  // The readings of a running series are averaged with the new ones, so they
  // are brought to the same exponent.
  if (state_.repetitionCount != 0) {
    for (int i = 1; i < state_.repetitionCount && i <= repetitionCapacity; ++i) {
      state_.repetitionFirst[i] *= factor;
      state_.repetitionSecond[i] *= factor;
    }
  }
}

void LineHandler::HandleInstrumentLineUpdate() {
  if (state_.repetitionCount != 0) AccumulateRepetition();
  if (hooks_.showPositionLine) hooks_.showPositionLine(state_.currentPosition);
  if (hooks_.computeMean) hooks_.computeMean();
  if (state_.measurementState == stateComplete && hooks_.computeDirections) {
    hooks_.computeDirections();
  }
}

void LineHandler::AccumulateRepetition() {
  const int p = state_.currentPosition;
  int n = state_.repetitionCount;
  if (n < 1 || n > repetitionCapacity) n = 1;
  // A series averages one holder position: a line of another position ends
  // that averaging, and the count starts again with it, as at a new series.
  if (n > 1 && p != state_.repetitionPosition) n = 1;
  if (n == 1) state_.repetitionPosition = p;
  state_.repetitionFirst[n] = state_.positionValues(2 * p - 1);
  state_.repetitionSecond[n] = state_.positionValues(2 * p);
  n = n + 1;
  state_.repetitionCount = n;
  if (n >= 4) {
    const int k = n >= 5 ? n - 3 : 1;
    float first = 0;
    float second = 0;
    for (int i = k; i <= n - 1; ++i) {
      first += state_.repetitionFirst[i];
      second += state_.repetitionSecond[i];
    }
    state_.positionValues(2 * p - 1) = first / static_cast<float>(n - k);
    state_.positionValues(2 * p) = second / static_cast<float>(n - k);
  }
  if (state_.exitRepeatSent == exitRepeatMark || n == repetitionCapacity + 1) {
    state_.repetitionCount = 1;
    state_.exitRepeatSent = 0;
  }
}

void LineHandler::StartRepetitionCount() {
  state_.repetitionCount = 1;
  state_.messageRow = profile_.repeatStartRow;
}

void LineHandler::HandleHolderStatus(const std::string& line) {
  const std::string head = Columns(line, 1, 2);
  if (head == "H1") state_.correctionRunning = 1;
  if (head == "H3") ClearCorrectionWarning();
  if (head[0] == 'H') {
    state_.messageRow += static_cast<int>(common::ReadNumber(Columns(line, 2, 2)));
  }
}

void LineHandler::ClearCorrectionWarning() {
  state_.correctionRunning = 0;
  runtime_.Screen().PutText(1, 1, std::string(40, ' '));
  readingsRefusalShown_ = false;
}

void LineHandler::ClearMessageColumn() {
  for (int row = 1; row <= profile_.clearedLogRows; ++row) {
    runtime_.Screen().PutText(row, kLogColumn, std::string(kLogWidth, ' '));
  }
}

int LineHandler::RangeTextRow() const {
  const std::string& flag = state_.tectonicFlag;
  return flag == "Y" || (profile_.lowerCaseTectonicFlag && flag == "y") ? 9 : 8;
}

void LineHandler::ShowLogged(const std::string& line) {
  // The 25 visible characters; the line end is not drawn, and logging never
  // scrolls the screen.
  std::string visible;
  for (char c : line) {
    if (c == '\r' || c == '\n' || visible.size() == kLogWidth) break;
    visible += c;
  }
  ShowInLogColumn(runtime_.Screen(), state_.messageRow, visible);
}

}  // namespace instrument_link
