// The speed of a GO run of ORVAN: the program in process on the fake
// machine (virtual clock, so the display waits of the geological lookup
// cost no time), over real files in a fresh folder. Two runs: a generated
// standard-design file without orientation, and one with a geological data
// file that holds a record for every specimen. For each, prints specimens
// per second (wall time), CPU time per specimen and the read and write
// system calls per specimen (from /proc/self/io). A result file holds 32765
// results: at each full one the run goes on into a new one, as the
// operator would.
//
// Usage: orvan_bench [specimens without orientation] [specimens with .GED]
// (defaults 100000 and 10000).

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/arrays.h"
#include "common/picture_format.h"
#include "evaluation/evaluation_control.h"
#include "evaluation/evaluation_settings.h"
#include "evaluation/orvan_program.h"
#include "numerics/factor_selection.h"
#include "numerics/orientation_params.h"
#include "numerics/param_factor_file.h"
#include "platform/testing/fake_machine.h"
#include "platform/testing/temp_dir.h"
#include "evaluation/tests/orvan_test_support.h"

namespace {

struct IoCounts {
  long long readCalls = 0;
  long long writeCalls = 0;
};

IoCounts ReadIoCounts() {
  IoCounts counts;
  std::ifstream io("/proc/self/io");
  std::string key;
  long long value = 0;
  while (io >> key >> value) {
    if (key == "syscr:") counts.readCalls = value;
    if (key == "syscw:") counts.writeCalls = value;
  }
  return counts;
}

double CpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

std::string SpecimenName(int i) { return "B" + std::to_string(1000000 + i).substr(1); }

// A standard-design line of a slightly anisotropic tensor with some misfit.
std::string DataLine(int i) {
  const float c = static_cast<float>(1.0 / std::sqrt(2.0));
  const float directions[6][3] = {{c, c, 0}, {c, -c, 0}, {0, c, c}, {0, c, -c}, {c, 0, c}, {-c, 0, c}};
  const float K[9] = {1.10f + 0.05f * std::sin(1.0f * i), 0.02f, 0.01f,
                      0.02f, 1.00f + 0.04f * std::cos(1.3f * i), 0.03f,
                      0.01f, 0.03f, 0.90f};
  std::string line = SpecimenName(i) + "," + common::PictureFormat("####^^^^", 50E-6f) + "," +
                     common::PictureFormat("####^^^^", 0.02f * static_cast<float>(i % 3));
  int j = 0;
  for (const auto& h : directions) {
    for (int r = 0; r < 3; ++r) {
      const float v = 0.01f * (K[3 * r] * h[0] + K[3 * r + 1] * h[1] + K[3 * r + 2] * h[2]) +
                      0.0002f * std::sin(7.0f * static_cast<float>(i) + static_cast<float>(j++));
      line += "," + common::PictureFormat("###.##^^^^", v);
    }
  }
  return line;
}

std::string GeoField(int value, const char* format = "####") {
  return common::PictureFormat(format, static_cast<float>(value));
}

std::string GeoFile(int specimens) {
  std::string text = "BENCH SITE";
  text.resize(50, ' ');
  text += GeoField(6, "###") + GeoField(90, "###") + GeoField(6, "###") + GeoField(0, "###");
  text.resize(64, ' ');
  for (int i = 1; i <= specimens; ++i) {
    std::string r = SpecimenName(i);
    r.resize(12, ' ');
    r += GeoField((10 + 37 * i) % 360) + GeoField((5 + 11 * i) % 90) + "B1  " + GeoField((20 * i) % 360) +
         GeoField((7 * i) % 80) + GeoField((40 + 13 * i) % 360) + GeoField((3 * i) % 30) + "F2  " +
         GeoField((200 + 9 * i) % 360) + GeoField((11 * i) % 70) + GeoField((100 + 21 * i) % 360) +
         GeoField((5 * i) % 40);
    r.resize(64, ' ');
    text += r;
  }
  return text;
}

void RunCase(const char* title, int specimens, bool geoFile) {
  platform::testing::TempDir dir;
  platform::testing::CurrentDirectoryScope cwd(dir.Path());
  evaluation::testing::WriteParamFactorFile(dir.File("PAFA.SAV"), {6, 90, 6, 0, 0, 10},
                                            evaluation::testing::kFiveFactors);
  evaluation::EvaluationSettings s = evaluation::testing::StoredRunSettings(dir);
  s.nonOrientedInput = !geoFile;
  s.geoFileInput = geoFile;
  dir.Write("ORVAN.SAV", evaluation::SettingsFileText(s));
  {
    std::string data;
    for (int i = 1; i <= specimens; ++i) data += DataLine(i) + "\r\n";
    dir.Write("SITE.DAT", data);
  }
  if (geoFile) dir.Write("SITE.GED", GeoFile(specimens));

  platform::testing::FakeMachine machine;
  auto program = std::make_unique<evaluation::OrvanProgram>(machine.runtime);
  try {
    program->Startup();
  } catch (const evaluation::ResumeAtMenu&) {
    std::printf("%s: the files did not open\n", title);
    return;
  }
  machine.keyboard.Press(platform::KeyCode::F8);
  if (geoFile) machine.keyboard.Type("n", machine.clock.Now() + 100);  // the file's parameters: no changes

  const IoCounts ioBefore = ReadIoCounts();
  const double cpuBefore = CpuSeconds();
  const auto wallBefore = std::chrono::steady_clock::now();
  int resultFiles = 1;
  try {
    while (program->Flags().inputReady) {
      if (!program->Flags().autoContinue && program->EvaluatedRecords() > 0) {
        // A result file holds 32765 results: the operator defines the next
        // one and goes on.
        if (program->Notice().find(" full, ") == std::string::npos) {
          std::printf("%s: the run stopped: %s\n", title, program->Notice().c_str());
          break;
        }
        ++resultFiles;
        const platform::Millis now = machine.clock.Now();
        machine.keyboard.Press(platform::KeyCode::F7, now + 1);
        machine.keyboard.Type("\r", now + 2);
        machine.keyboard.Type("RES" + std::to_string(resultFiles) + "\r", now + 3);
        machine.keyboard.Press(platform::KeyCode::F8, now + 4);
      }
      program->RecordLoopTurn();
    }
  } catch (const platform::testing::ScriptExhausted&) {
    std::printf("%s: the run stopped for a key after %d specimens\n", title, program->EvaluatedRecords());
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
  const double cpu = CpuSeconds() - cpuBefore;
  const IoCounts ioAfter = ReadIoCounts();

  const int evaluated = program->EvaluatedRecords();
  const double n = evaluated > 0 ? evaluated : 1;
  std::printf("%s: %d specimens (%d result files) in %.3f s: %.0f specimens/s, CPU %.1f us/specimen, "
              "%.2f read + %.2f write system calls/specimen\n",
              title, evaluated, resultFiles, wall, evaluated / wall, cpu / n * 1E6,
              static_cast<double>(ioAfter.readCalls - ioBefore.readCalls) / n,
              static_cast<double>(ioAfter.writeCalls - ioBefore.writeCalls) / n);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const int plain = argc > 1 ? std::stoi(argv[1]) : 100000;
  const int withGeo = argc > 2 ? std::stoi(argv[2]) : 10000;
  if (plain > 0) RunCase("standard design, no orientation", plain, false);
  if (withGeo > 0) RunCase("standard design, geological data file", withGeo, true);
  return 0;
}
