#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The glyph that code page 437 shows for byte c, as a Unicode character.
// Every byte has a visible form: 1-31 and 127 are the PC's symbol glyphs
// (smileys, card suits, arrows, the house), 0 and 255 are blank (255 is a
// no-break space).
char32_t Cp437ToUnicode(unsigned char c);

// The code page 437 byte for a typed Unicode character, if the code page has
// it. Only bytes 32-126 and 128-255 are given back: the symbol glyphs of the
// control range are never taken for typed text.
std::optional<unsigned char> UnicodeToCp437(char32_t u);

// A plain ASCII stand-in for byte c, for a terminal that cannot show
// Unicode: line drawing becomes + - = |, shades become #, letters with
// accents lose them, anything else without a stand-in is "?".
char Cp437ToAscii(unsigned char c);

// The character of a terminal's line-drawing set that stands for byte c, by
// the letter terminfo's acsc names it with (the VT100's special graphics:
// 'l' upper left corner, 'q' horizontal line, 'x' vertical line, 'a' checker
// board, 'f' degree sign ...), or 0 when the set has nothing like it. The
// set draws single lines only: a double line, and a corner or crossing with
// double lines, is the single one of the same shape.
char Cp437ToLineDrawing(unsigned char c);

// How a terminal whose character set is not UTF-8 shows a code page byte:
// a character of the locale's character set, or a letter of the terminal's
// line-drawing set.
struct TerminalGlyph {
  char32_t ch = U' ';
  bool lineDrawing = false;
};

// The glyph for byte c: the code page's own glyph when the locale's
// character set has it (localeHas), else the terminal's line-drawing
// character when there is one and the terminal has it (terminalHas, asked
// with the acsc letter), else the ASCII stand-in.
TerminalGlyph ChooseTerminalGlyph(unsigned char c, const std::function<bool(char32_t)>& localeHas,
                                  const std::function<bool(char)>& terminalHas);

// --- the character set of the process's locale (LC_CTYPE) ---

// True when the locale's character set is UTF-8.
bool LocaleIsUtf8();
// True when the locale's character set holds u as a character of one
// column.
bool LocaleHas(char32_t u);
// Code page text in the locale's character set: the code page's glyphs in
// UTF-8 under a UTF-8 locale; otherwise the glyphs that character set
// holds, and ASCII stand-ins for the rest.
std::string Cp437ToLocaleText(std::string_view bytes);

}  // namespace platform
