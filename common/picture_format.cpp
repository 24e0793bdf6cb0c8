#include "common/picture_format.h"

#include <cmath>
#include <vector>

#include "common/arrays.h"
#include "common/number_text.h"

namespace common {
namespace {

struct NumberField {
  bool leadingPlus = false;
  int before = 0;  // digit places in front of the point
  bool point = false;
  int after = 0;   // digit places behind the point
  bool exponent = false;
  char trailingSign = 0;  // '+' or '-' behind the field, or 0
};

struct Segment {
  enum class Kind { Literal, Number, Text } kind = Kind::Literal;
  std::string literal;
  NumberField number;
  int textWidth = 0;
};

bool StartsNumber(std::string_view p, std::size_t i) {
  if (i >= p.size()) return false;
  if (p[i] == '#') return true;
  return p[i] == '.' && i + 1 < p.size() && p[i + 1] == '#';
}

std::vector<Segment> Parse(std::string_view p) {
  std::vector<Segment> segments;
  auto literal = [&](char c) {
    if (segments.empty() || segments.back().kind != Segment::Kind::Literal) segments.emplace_back();
    segments.back().literal += c;
  };
  std::size_t i = 0;
  while (i < p.size()) {
    const char c = p[i];
    if (c == '\\') {
      std::size_t j = i + 1;
      while (j < p.size() && p[j] == ' ') ++j;
      if (j < p.size() && p[j] == '\\') {
        Segment s;
        s.kind = Segment::Kind::Text;
        s.textWidth = static_cast<int>(j - i + 1);
        segments.push_back(s);
        i = j + 1;
        continue;
      }
      literal(c);
      ++i;
      continue;
    }
    const bool plus = c == '+' && StartsNumber(p, i + 1);
    if (!plus && !StartsNumber(p, i)) {
      literal(c);
      ++i;
      continue;
    }
    NumberField f;
    if (plus) {
      f.leadingPlus = true;
      ++i;
    }
    while (i < p.size() && p[i] == '#') {
      ++f.before;
      ++i;
    }
    if (i < p.size() && p[i] == '.') {
      f.point = true;
      ++i;
      while (i < p.size() && p[i] == '#') {
        ++f.after;
        ++i;
      }
    }
    if (p.substr(i, 4) == "^^^^") {
      f.exponent = true;
      i += 4;
    }
    if (!f.leadingPlus && i < p.size() && (p[i] == '+' || p[i] == '-')) {
      f.trailingSign = p[i];
      ++i;
    }
    Segment s;
    s.kind = Segment::Kind::Number;
    s.number = f;
    segments.push_back(s);
  }
  return segments;
}

std::string TrailingSign(const NumberField& f, bool negative) {
  if (f.trailingSign == '-') return negative ? "-" : " ";
  if (f.trailingSign == '+') return negative ? "-" : "+";
  return "";
}

// Digit i (0 = the first) of the number, or 0 beyond its digits.
char DigitAt(const DecimalDigits& n, int i) {
  if (i < 0 || i >= static_cast<int>(n.digits.size())) return '0';
  return n.digits[static_cast<std::size_t>(i)];
}

std::string FixedField(const NumberField& f, float value) {
  const DecimalDigits n = RoundToPlaces(SevenDigits(value), f.after);
  const bool negative = n.negative;  // false once rounded to zero
  std::string integer;
  for (int i = 0; i < n.pointPosition; ++i) integer += DigitAt(n, i);
  std::string fraction;
  for (int i = 0; i < f.after; ++i) fraction += DigitAt(n, n.pointPosition + i);

  const int width = f.before + (f.leadingPlus ? 1 : 0);
  std::string sign;
  if (f.leadingPlus) {
    sign = negative ? "-" : "+";
  } else if (negative && !f.trailingSign) {
    sign = "-";
  }
  if (integer.empty()) {
    // A whole number always shows its digit; a fraction shows the 0 in
    // front of the point only where a place is free.
    const bool needed = !f.point || f.after == 0;
    if (needed || static_cast<int>(sign.size()) + 1 <= width) integer = "0";
  }
  std::string body = sign + integer;
  if (f.point) body += "." + fraction;
  const int used = static_cast<int>(sign.size() + integer.size());
  const std::string trailing = TrailingSign(f, negative);
  if (used > width) return "%" + body + trailing;
  return std::string(static_cast<std::size_t>(width - used), ' ') + body + trailing;
}

std::string ExponentField(const NumberField& f, float value) {
  const bool signPlace = f.leadingPlus || f.trailingSign;
  // Without a sign place the leftmost digit place holds the sign.
  int leading = signPlace ? f.before : (f.before > 0 ? f.before - 1 : 0);
  bool overflow = false;
  if (leading + f.after == 0) {
    leading = 1;
    overflow = true;
  }
  const int significant = leading + f.after;
  DecimalDigits n = RoundToSignificant(SevenDigits(value), significant);
  const bool negative = n.negative;

  std::string sign;
  if (f.leadingPlus) {
    sign = negative ? "-" : "+";
  } else if (!f.trailingSign) {
    if (f.before > 0) {
      sign = negative ? "-" : " ";
    } else if (negative) {
      sign = "-";
      overflow = true;
    }
  }

  std::string mantissa;
  int exponent = 0;
  if (n.IsZero()) {
    if (leading > 0) mantissa = std::string(static_cast<std::size_t>(leading - 1), ' ') + "0";
    if (f.point) mantissa += "." + std::string(static_cast<std::size_t>(f.after), '0');
  } else {
    for (int i = 0; i < leading; ++i) mantissa += DigitAt(n, i);
    if (f.point) {
      mantissa += '.';
      for (int i = leading; i < significant; ++i) mantissa += DigitAt(n, i);
    }
    exponent = n.pointPosition - leading;
  }
  const int magnitude = exponent < 0 ? -exponent : exponent;
  if (magnitude > 99) overflow = true;
  std::string exponentText = exponent < 0 ? "E-" : "E+";
  if (magnitude < 10) exponentText += '0';
  exponentText += std::to_string(magnitude);

  return (overflow ? "%" : "") + sign + mantissa + exponentText + TrailingSign(f, negative);
}

std::string NumberFieldText(const NumberField& f, float value) {
  if (!std::isfinite(value)) return "%" + NumberText(value);
  return f.exponent ? ExponentField(f, value) : FixedField(f, value);
}

std::string TextFieldText(int width, const std::string& text) {
  std::string out = text.substr(0, static_cast<std::size_t>(width));
  out.resize(static_cast<std::size_t>(width), ' ');
  return out;
}

}  // namespace

std::string PictureFormat(std::string_view picture, std::span<const FormatItem> items) {
  const std::vector<Segment> segments = Parse(picture);
  bool hasField = false;
  for (const Segment& s : segments) hasField = hasField || s.kind != Segment::Kind::Literal;
  if (!hasField && !items.empty()) throw IllegalFunctionCall();

  std::string out;
  std::size_t next = 0;
  for (;;) {
    for (const Segment& s : segments) {
      if (s.kind == Segment::Kind::Literal) {
        out += s.literal;
        continue;
      }
      if (next == items.size()) return out;
      const FormatItem& item = items[next++];
      if (s.kind == Segment::Kind::Number) {
        if (!item.IsNumber()) throw TypeMismatch();
        out += NumberFieldText(s.number, item.Number());
      } else {
        if (item.IsNumber()) throw TypeMismatch();
        out += TextFieldText(s.textWidth, item.Text());
      }
    }
    if (next == items.size()) return out;
  }
}

std::string PictureFormat(std::string_view picture, std::initializer_list<FormatItem> items) {
  return PictureFormat(picture, std::span<const FormatItem>(items.begin(), items.size()));
}

std::string PictureFormat(std::string_view picture, float number) {
  return PictureFormat(picture, {FormatItem(number)});
}

std::string PictureFormat(std::string_view picture, std::string_view text) {
  return PictureFormat(picture, {FormatItem(text)});
}

bool FitsPicture(std::string_view picture, float number) {
  if (!std::isfinite(number)) return false;
  const std::string text = PictureFormat(picture, number);
  return text.size() == picture.size() && text.front() != '%';
}

}  // namespace common
