#include "service/test_program.h"

#include "platform/program_main.h"
#include "link/config_file.h"

namespace service {

void SetUpTestScreen(platform::Runtime& runtime) {
  platform::TextScreen& screen = runtime.Screen();
  screen.ShowSoftKeys(false);
  screen.SetViewport(1, platform::kScreenRows - 1);
  screen.Cls();
}

int RunTestProgram(const std::function<void(platform::Runtime&, const std::string& portDigit)>& body) {
  std::string portDigit;
  try {
    portDigit = instrument_link::PortDigit(instrument_link::ReadConfigRecord().comPort);
  } catch (const instrument_link::ConfigError& error) {
    platform::ReportBeforeScreen(error.what());
    return 2;
  }
  return platform::RunProgram([&](platform::Runtime& runtime) { body(runtime, portDigit); });
}

}  // namespace service
