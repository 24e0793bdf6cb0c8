#pragma once

// Files and a fixture for the evaluation program's tests: the settings
// files as the laboratory keeps them, anisotropy data lines for a known
// tensor, geological records, and the program on the fake machine in a
// fresh working folder.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/picture_format.h"
#include "evaluation/evaluation_settings.h"
#include "evaluation/orvan_program.h"
#include "numerics/factor_selection.h"
#include "numerics/orientation_params.h"
#include "numerics/param_factor_file.h"
#include "platform/testing/fake_machine.h"
#include "platform/testing/temp_dir.h"

namespace evaluation::testing {

// A factor in use: its catalogue number and its label.
struct FactorChoice {
  std::int16_t number;
  const char* label;
};
inline const std::vector<FactorChoice> kTwoFactors = {{4, "P"}, {9, "L"}};
// Five factors, so that the sheet's factor report has lines of its own.
inline const std::vector<FactorChoice> kFiveFactors = {{1, "k"}, {4, "P"}, {9, "L"}, {17, "F"}, {30, "T"}};

// PAFA.SAV holding the orientation parameters P and the factors given, both
// groups valid, so that no dialog comes before a record.
inline void WriteParamFactorFile(const std::string& path,
                                 const numerics::OrientationParamRecord& P = {6, 90, 6, 0, 0, 10},
                                 const std::vector<FactorChoice>& factors = kTwoFactors) {
  numerics::ParamFactorFile file(path);
  numerics::SaveOrientParams(file, P);
  common::BoundedVector<std::int16_t> numbers(1, numerics::kFactorSlots);
  common::BoundedVector<std::string> labels(1, numerics::kFactorSlots);
  for (int i = 1; i <= numerics::kFactorSlots; ++i) labels(i) = "0";
  for (std::size_t i = 0; i < factors.size(); ++i) {
    numbers(static_cast<int>(i) + 1) = factors[i].number;
    labels(static_cast<int>(i) + 1) = factors[i].label;
  }
  numerics::SaveFactorSelection(file, numbers, labels);
  file.Commit();
}

// Settings for the files SITE.DAT and RES.QRV/ASA of folder, non-oriented
// specimens, results stored.
inline EvaluationSettings StoredRunSettings(const platform::testing::TempDir& folder) {
  EvaluationSettings s;
  s.nonOrientedInput = true;
  s.toDisk = true;
  s.actualVolume = 10;
  s.nominalVolume = 10;
  s.inputBaseName = folder.File("SITE");
  s.outputBaseName = folder.File("RES");
  return s;
}

// The remanence a tensor K (rows) gives along each magnetizing direction of
// the design, x, y and z per direction, scaled to A/m.
inline std::vector<float> DesignValues(const std::array<float, 9>& K, bool quick, float scale = 0.01f) {
  const float c = static_cast<float>(1.0 / std::sqrt(2.0));
  const std::vector<std::array<float, 3>> standard = {{c, c, 0}, {c, -c, 0}, {0, c, c},
                                                      {0, c, -c}, {c, 0, c}, {-c, 0, c}};
  const std::vector<std::array<float, 3>> axes = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  std::vector<float> values;
  for (const auto& h : quick ? axes : standard) {
    for (int i = 0; i < 3; ++i) values.push_back(scale * (K[3 * i] * h[0] + K[3 * i + 1] * h[1] + K[3 * i + 2] * h[2]));
  }
  return values;
}

// One line of the anisotropy data file as the measuring programs write it
// (without its line end).
inline std::string AnisotropyLine(const std::string& name, float directField, float alternatingField,
                                  const std::vector<float>& values) {
  std::string line = name + "," + common::PictureFormat("####^^^^", directField) + "," +
                     common::PictureFormat("####^^^^", alternatingField);
  for (float v : values) line += "," + common::PictureFormat("###.##^^^^", v);
  return line;
}

// A slightly anisotropic tensor with distinct principal values.
inline constexpr std::array<float, 9> kSampleTensor = {1.10f, 0.02f, 0.01f, 0.02f, 1.00f, 0.03f,
                                                       0.01f, 0.03f, 0.90f};

inline std::string StandardLine(const std::string& name, float alternatingField = 0.02f) {
  return AnisotropyLine(name, 50E-6f, alternatingField, DesignValues(kSampleTensor, false));
}
inline std::string QuickLine(const std::string& name) {
  return AnisotropyLine(name, 50E-6f, 0.02f, DesignValues(kSampleTensor, true));
}

// A 64-byte geological record.
inline std::string GeoRecordText(const std::string& name, int azimuth, int dip, const std::string& code1,
                                 const std::array<int, 4>& set1, const std::string& code2,
                                 const std::array<int, 4>& set2) {
  auto field = [](int v) { return common::PictureFormat("####", static_cast<float>(v)); };
  std::string r = name + std::string(12 - name.size(), ' ') + field(azimuth) + field(dip) + code1 + "  ";
  for (int v : set1) r += field(v);
  r += code2 + "  ";
  for (int v : set2) r += field(v);
  r.resize(64, ' ');
  return r;
}

// The header record of a geological data file with the four parameters in
// bytes 51-62.
inline std::string GeoHeaderText(int p1, int p2, int p3, int p4) {
  auto field = [](int v) { return common::PictureFormat("###", static_cast<float>(v)); };
  std::string r = "LOCALITY HEADER";
  r.resize(50, ' ');
  r += field(p1) + field(p2) + field(p3) + field(p4);
  r.resize(64, ' ');
  return r;
}

// The program on the fake machine, working in a fresh folder that holds
// PAFA.SAV; the test writes ORVAN.SAV and the data files it needs.
class OrvanScenario : public ::testing::Test {
 protected:
  OrvanScenario() : cwd(dir.Path()) { WriteParamFactorFile(dir.File("PAFA.SAV")); }

  void WriteSettings(const EvaluationSettings& settings) { dir.Write("ORVAN.SAV", SettingsFileText(settings)); }
  // Settings for the files SITE.DAT and RES.QRV/ASA of the folder, non-oriented
  // specimens, results stored.
  EvaluationSettings StoredRun() const { return StoredRunSettings(dir); }
  void WriteData(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    dir.Write("SITE.DAT", text);
  }
  EvaluationSettings SavedSettings() const {
    EvaluationSettings s;
    ParseSettingsFile(dir.Read("ORVAN.SAV"), s);
    return s;
  }

  // Runs the start-up; a file that fails to open goes on at the menu.
  void Start() {
    program = std::make_unique<OrvanProgram>(machine.runtime);
    try {
      program->Startup();
    } catch (const ResumeAtMenu&) {
    }
  }
  // A time ms after now on the virtual clock.
  platform::Millis Later(platform::Millis ms) const { return machine.clock.Now() + ms; }
  void Press(platform::KeyCode key, platform::Millis at = -1) { machine.keyboard.Press(key, at); }
  void Type(const std::string& keys, platform::Millis at = -1) { machine.keyboard.Type(keys, at); }
  // One turn of the record loop; false when the script ran out while the
  // program waited for the operator.
  bool Turn() {
    try {
      program->RecordLoopTurn();
      return true;
    } catch (const platform::testing::ScriptExhausted&) {
      return false;
    }
  }
  // Presses F10 at the given time and runs the loop until the program ends.
  void ExitAt(platform::Millis at) {
    machine.keyboard.Press(platform::KeyCode::F10, at);
    EXPECT_THROW(
        {
          for (;;) program->RecordLoopTurn();
        },
        platform::ProgramEnd);
  }

  platform::TextScreen& Screen() { return machine.screen; }
  std::string Row(int row) { return machine.screen.Row(row); }
  bool ScreenShows(const std::string& text) {
    for (int row = 1; row <= platform::kScreenRows; ++row) {
      if (machine.screen.Row(row).find(text) != std::string::npos) return true;
    }
    return false;
  }
  std::string ResultFile() const { return dir.Read("RES.QRV"); }
  int StoredResults() const {
    const std::string qrv = ResultFile();
    if (qrv.size() < 2) return 0;
    return static_cast<std::uint8_t>(qrv[0]) + 256 * static_cast<std::uint8_t>(qrv[1]) - 2;
  }

  platform::testing::TempDir dir;
  platform::testing::CurrentDirectoryScope cwd;
  platform::testing::FakeMachine machine;
  std::unique_ptr<OrvanProgram> program;
};

}  // namespace evaluation::testing
