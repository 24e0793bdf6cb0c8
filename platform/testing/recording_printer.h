#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/printer.h"

namespace platform::testing {

// A printer that keeps every byte it was given. It can be told to go off
// line: from a chosen write on, every write throws PrinterError until it is
// back on line.
class RecordingPrinter : public Printer {
 public:
  void Write(std::string_view text) override;

  // Everything printed, byte for byte.
  const std::string& Bytes() const { return bytes_; }
  // Number of writes that went through.
  int Writes() const { return writes_; }
  void Clear();

  // The n-th write from now (1: the next one) fails, and every write after
  // it, until Recover().
  void FailAtWrite(int n);
  void FailFromNow() { FailAtWrite(1); }
  void Recover();
  bool OffLine() const { return failIn_ == 0; }
  // Runs before every write (nullptr: none), where a test looks at the
  // machine while the program waits on the printer, or makes the printer
  // stall by moving the virtual clock on.
  void OnWrite(std::function<void()> hook) { onWrite_ = std::move(hook); }

 private:
  std::string bytes_;
  int writes_ = 0;
  int failIn_ = -1;  // writes until the failing one; 0: failing now; -1: never
  std::function<void()> onWrite_;
};

}  // namespace platform::testing
