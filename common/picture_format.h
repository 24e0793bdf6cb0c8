#pragma once

// Picture formatting: numbers and texts shown, printed and written through
// fixed templates, as every screen line, report line and file record of the
// system lays them out.
//
// Template characters:
//   #      one digit place. The number is rounded to the places behind the
//          point (halves away from zero, on the value's seven significant
//          digits, see SevenDigits) and right-aligned in the places in front
//          of it, blanks filling the places it does not need. A value below 1
//          shows a 0 in front of the point when a place is free for it.
//   .      the decimal point (it starts a field when a "#" follows it).
//   +      in front of the digit places, or + or - behind them: a sign place
//          ("+" shows "+" or "-", a trailing "-" shows "-" or a blank).
//          Without a sign place a minus sign goes directly in front of the
//          first digit and takes one of the digit places.
//   ^^^^   behind the digit places: an exponent field of four characters
//          ("E", sign, two digits). Without a sign place the leftmost digit
//          place is kept for the sign (a blank or "-"); the remaining places
//          in front of the point take the leading digits and the exponent is
//          chosen to fit them: 2 through "###.##^^^^" is " 20.00E-01".
//   \  \   "\", n blanks and "\": a text field of n + 2 characters; the text
//          is cut to the width or filled with blanks on the right.
// Every other character is printed unchanged. A number that needs more
// places than its field gives is printed whole (rounded to the field's
// places behind the point) with "%" in front of it, so the field is wider.
// A number that rounds to zero shows no minus sign.
//
// Items: a template with several fields takes several items, one per field
// in order; with more items than fields the template starts again from its
// beginning. When the items run out, the literal characters up to the next
// field (or the end of the template) are printed and output stops there.
// A number for a text field, or a text for a number field, is the run-time
// error "Type mismatch"; items for a template without any field are an
// "Illegal function call" (both common::RunTimeError).

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace common {

// One item for a template: a number (kept as a single) or a text.
class FormatItem {
 public:
  template <class T>
    requires std::is_arithmetic_v<T>
  FormatItem(T number) : value_(static_cast<float>(number)) {}
  FormatItem(std::string_view text) : value_(std::string(text)) {}
  FormatItem(const char* text) : value_(std::string(text)) {}
  FormatItem(const std::string& text) : value_(text) {}

  bool IsNumber() const { return std::holds_alternative<float>(value_); }
  float Number() const { return std::get<float>(value_); }
  const std::string& Text() const { return std::get<std::string>(value_); }

 private:
  std::variant<float, std::string> value_;
};

// The items through the template, e.g.
//   PictureFormat("AVR###.##  ##.##", {firstMean, secondMean}).
std::string PictureFormat(std::string_view picture, std::span<const FormatItem> items);
std::string PictureFormat(std::string_view picture, std::initializer_list<FormatItem> items);

// One number or one text through the template.
std::string PictureFormat(std::string_view picture, float number);
std::string PictureFormat(std::string_view picture, std::string_view text);

// Whether the number is finite and fits the template of one number field:
// it is printed in the template's width, without the "%" of a number too
// wide.
bool FitsPicture(std::string_view picture, float number);

}  // namespace common
