#pragma once

#include <array>
#include <string>

#include "common/constants.h"
#include "common/records.h"

// The program-level state that the instrument line handler and the key
// handlers of a measuring program share. One program, one thread: handlers
// read and write it in turn, between two steps of each other.
namespace instrument_link {

// measurementState values.
inline constexpr int stateActive = 0;
inline constexpr int stateRebuildMenu = 1;
inline constexpr int stateComplete = 7;

// exitRepeatSent after "X" went out for the running series.
inline constexpr int exitRepeatMark = 999;

inline constexpr int repetitionCapacity = 10;

struct ConsoleState {
  // Readings of the current specimen, in units of 10 to the power
  // refExponent; notMeasured marks a reading not yet measured.
  common::PositionValues positionValues;
  float refExponent = common::notMeasured;
  int currentPosition = 0;
  std::string unitText;  // unit of the latest data line, 3 characters

  int messageRow = 0;  // row of the next logged line, column 52
  int repetitionCount = 0;
  int repetitionPosition = 0;  // holder position of the series' readings
  std::array<float, repetitionCapacity + 1> repetitionFirst{};   // 1-10
  std::array<float, repetitionCapacity + 1> repetitionSecond{};  // 1-10
  int exitRepeatSent = 0;
  int correctionRunning = 0;
  int remoteMode = 0;

  int measurementState = stateActive;
  int maxRepetitions = 7;
  int repeatRoutine = 0;
  int printedReports = 0;
  std::string holderMode = "A";    // "A" automatic holder, "M" turned by hand
  std::string tectonicFlag = "N";  // "Y" when the specimen has tectonic angles

  // Starts a new specimen (or magnetization position): every reading and
  // the reference exponent unmeasured. Without readings nothing is complete,
  // whatever lines came while no specimen was measured, so QUIT, QPRINT and
  // Cont wait for the new measurement.
  void ClearReadings() {
    positionValues.Clear();
    refExponent = common::notMeasured;
    if (measurementState == stateComplete) measurementState = stateActive;
  }
};

}  // namespace instrument_link
