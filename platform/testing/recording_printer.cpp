#include "platform/testing/recording_printer.h"

namespace platform::testing {

void RecordingPrinter::Write(std::string_view text) {
  if (onWrite_) {
    // A copy runs: the hook may set another hook, or none, while it runs.
    const std::function<void()> hook = onWrite_;
    hook();
  }
  if (failIn_ > 0) --failIn_;
  if (failIn_ == 0) throw PrinterError("printer not ready");
  bytes_.append(text);
  ++writes_;
}

void RecordingPrinter::Clear() {
  bytes_.clear();
  writes_ = 0;
}

void RecordingPrinter::FailAtWrite(int n) { failIn_ = n < 1 ? 0 : n; }

void RecordingPrinter::Recover() { failIn_ = -1; }

}  // namespace platform::testing
