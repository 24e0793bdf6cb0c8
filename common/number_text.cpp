#include "common/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <system_error>

namespace common {
namespace {

constexpr int kSingleDigits = 7;

void Normalize(DecimalDigits& number) {
  while (!number.digits.empty() && number.digits.back() == '0') number.digits.pop_back();
  if (number.digits.empty()) {
    number.negative = false;
    number.pointPosition = 0;
  }
}

// Keeps the first `keep` digits and rounds the rest away, halves away from
// zero.
void KeepDigits(DecimalDigits& number, int keep) {
  std::string& digits = number.digits;
  if (keep < 0) {
    digits.clear();
  } else if (keep < static_cast<int>(digits.size())) {
    const bool up = digits[static_cast<std::size_t>(keep)] >= '5';
    digits.resize(static_cast<std::size_t>(keep));
    if (up) {
      int i = keep - 1;
      while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9') {
        digits[static_cast<std::size_t>(i)] = '0';
        --i;
      }
      if (i < 0) {
        digits.insert(digits.begin(), '1');
        ++number.pointPosition;
      } else {
        ++digits[static_cast<std::size_t>(i)];
      }
    }
  }
  Normalize(number);
}

std::string ExponentText(int exponent) {
  std::string text = exponent < 0 ? "E-" : "E+";
  const int magnitude = exponent < 0 ? -exponent : exponent;
  if (magnitude < 10) text += '0';
  text += std::to_string(magnitude);
  return text;
}

// The exact decimal digits of |value| when they can be had in integer
// arithmetic: value = m x 2^e, which is the integer m x 2^e, or m x 5^-e
// divided by 10^-e, as long as that fits in 128 bits. False otherwise (very
// large or very small values).
bool ExactDigits(float value, DecimalDigits& number) {
  int exponent = 0;
  const float fraction = std::frexp(std::fabs(value), &exponent);
  auto mantissa = static_cast<std::uint32_t>(std::ldexp(fraction, 24));
  int e = exponent - 24;
  while ((mantissa & 1u) == 0) {
    mantissa >>= 1;
    ++e;
  }
  constexpr int kLargestShift = 100;  // 2^24 x 2^100 < 2^128
  constexpr int kLargestFivePower = 44;  // 2^24 x 5^44 < 2^128
  unsigned __int128 n = mantissa;
  int decimals = 0;
  if (e >= 0) {
    if (e > kLargestShift) return false;
    n <<= e;
  } else {
    if (-e > kLargestFivePower) return false;
    for (int i = 0; i < -e; ++i) n *= 5;
    decimals = -e;
  }
  // Two 64-bit halves of at most 19 digits each.
  constexpr std::uint64_t kTenToNineteen = 10000000000000000000ull;
  const auto high = static_cast<std::uint64_t>(n / kTenToNineteen);
  const auto low = static_cast<std::uint64_t>(n % kTenToNineteen);
  char buffer[48];
  char* end = buffer;
  if (high != 0) {
    end = std::to_chars(buffer, buffer + 20, high).ptr;
    char* lowStart = end;
    end = std::to_chars(lowStart, lowStart + 20, low).ptr;
    const auto lowLength = static_cast<std::size_t>(end - lowStart);
    if (lowLength < 19) {
      std::memmove(lowStart + (19 - lowLength), lowStart, lowLength);
      std::memset(lowStart, '0', 19 - lowLength);
      end = lowStart + 19;
    }
  } else {
    end = std::to_chars(buffer, buffer + 20, low).ptr;
  }
  number.digits.assign(buffer, end);
  number.pointPosition = static_cast<int>(end - buffer) - decimals;
  return true;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

DecimalDigits SevenDigits(float value) {
  DecimalDigits number;
  if (value == 0 || !std::isfinite(value)) return number;
  // The exact binary value in full, so that the one rounding below sees
  // every digit: in integer arithmetic when it fits, else from the C
  // library (a single has at most 112 significant decimal digits).
  if (ExactDigits(value, number)) {
    number.negative = value < 0;
    KeepDigits(number, kSingleDigits);
    return number;
  }
  char buffer[200];
  std::snprintf(buffer, sizeof buffer, "%.150e", static_cast<double>(std::fabs(value)));
  const std::string_view text(buffer);
  const std::size_t e = text.find('e');
  number.negative = value < 0;
  number.digits += text[0];
  number.digits += text.substr(2, e - 2);
  number.pointPosition = std::atoi(buffer + e + 1) + 1;
  KeepDigits(number, kSingleDigits);
  return number;
}

DecimalDigits RoundToPlaces(DecimalDigits number, int places) {
  if (!number.IsZero()) KeepDigits(number, number.pointPosition + places);
  return number;
}

DecimalDigits RoundToSignificant(DecimalDigits number, int count) {
  if (!number.IsZero()) KeepDigits(number, count < 1 ? 1 : count);
  return number;
}

std::string NumberText(float value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  const DecimalDigits number = SevenDigits(value);
  if (number.IsZero()) return "0";
  std::string text = number.negative ? "-" : "";
  const std::string& digits = number.digits;
  const int length = static_cast<int>(digits.size());
  const int exponent = number.pointPosition - 1;
  if (exponent >= kSingleDigits || exponent < -4) {
    text += digits[0];
    if (length > 1) {
      text += '.';
      text += digits.substr(1);
    }
    text += ExponentText(exponent);
  } else if (number.pointPosition <= 0) {
    text += '.';
    text.append(static_cast<std::size_t>(-number.pointPosition), '0');
    text += digits;
  } else if (number.pointPosition >= length) {
    text += digits;
    text.append(static_cast<std::size_t>(number.pointPosition - length), '0');
  } else {
    text += digits.substr(0, static_cast<std::size_t>(number.pointPosition));
    text += '.';
    text += digits.substr(static_cast<std::size_t>(number.pointPosition));
  }
  return text;
}

std::string MessageNumber(float value) {
  std::string text = NumberText(value);
  if (text[0] != '-') text.insert(text.begin(), ' ');
  return text;
}

std::string PlainNumber(float value) { return MessageNumber(value) + ' '; }

NumberScan ScanNumber(std::string_view text) {
  NumberScan scan;
  std::size_t i = 0;
  const std::size_t n = text.size();
  auto skipBlanks = [&] {
    while (i < n && IsBlank(text[i])) ++i;
  };

  bool negative = false;
  skipBlanks();
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
    scan.end = i;
  }

  // Mantissa digits without leading zeros, and the decimal exponent of the
  // digit behind the last one taken.
  std::string mantissa;
  long long scale = 0;
  bool point = false;
  for (;;) {
    skipBlanks();
    if (i >= n) break;
    const char c = text[i];
    if (IsDigit(c)) {
      scan.digits = true;
      if (!(mantissa.empty() && c == '0')) mantissa += c;
      if (point) --scale;
      if (mantissa.size() > 40) {
        // Digits this far down cannot change a single: keep the count only.
        mantissa.pop_back();
        ++scale;
      }
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
    ++i;
    scan.end = i;
  }

  long long exponent = 0;
  skipBlanks();
  if (i < n && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    ++i;
    scan.end = i;
    bool negativeExponent = false;
    skipBlanks();
    if (i < n && (text[i] == '+' || text[i] == '-')) {
      negativeExponent = text[i] == '-';
      ++i;
      scan.end = i;
    }
    for (;;) {
      skipBlanks();
      if (i >= n || !IsDigit(text[i])) break;
      if (exponent < 100000) exponent = exponent * 10 + (text[i] - '0');
      ++i;
      scan.end = i;
    }
    if (negativeExponent) exponent = -exponent;
  }

  if (mantissa.empty()) return scan;  // no digits, or only zeros: 0
  const long long power = exponent + scale;
  // Decimal exponent of the leading digit, to tell overflow from underflow.
  const long long magnitude = power + static_cast<long long>(mantissa.size()) - 1;
  float value = 0;
  if (magnitude > 60) {
    scan.overflow = true;
    value = std::numeric_limits<float>::max();
  } else if (magnitude >= -60) {
    const std::string decimal = mantissa + "e" + std::to_string(power);
    const auto result = std::from_chars(decimal.data(), decimal.data() + decimal.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
      if (magnitude > 0) {
        scan.overflow = true;
        value = std::numeric_limits<float>::max();
      } else {
        value = 0;
      }
    }
  }
  scan.value = negative ? -value : value;
  return scan;
}

float ReadNumber(std::string_view text) { return ScanNumber(text).value; }

}  // namespace common
