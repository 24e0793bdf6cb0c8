#include "platform/cp437.h"

#include <langinfo.h>

#include <array>
#include <climits>
#include <cstring>
#include <cwchar>

namespace platform {
namespace {

constexpr std::array<char16_t, 256> kGlyphs = {
    // 0x00
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    // 0x10
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    // 0x20-0x7F: ASCII, 0x7F the house
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    // 0x80
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    // 0x90
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    // 0xA0
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    // 0xB0: shades and line drawing
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    // 0xC0
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    // 0xD0
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    // 0xE0: Greek and mathematics
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    // 0xF0
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Characters people type for a code page glyph that Unicode keeps apart.
struct Alias {
  char32_t unicode;
  unsigned char byte;
};
constexpr Alias kAliases[] = {
    {0x03B2, 0xE1},  // Greek beta for the sharp s
    {0x03BC, 0xE6},  // Greek mu for the micro sign
    {0x2208, 0xEE},  // element-of for epsilon
    {0x2126, 0xEA},  // ohm sign for omega
    {0x00F8, 0xED},  // o with stroke for phi
    {0x2205, 0xED},  // empty set for phi
};

// Bytes 0xB3-0xDA, the frames: the line-drawing letter of the single-line
// character of the same shape.
constexpr char kFrameLetters[] = "xuuukkuxkjjjkmvwtqnttmlvwtqnvvwwmmllnnjl";
constexpr unsigned char kFirstFrame = 0xB3;
constexpr unsigned char kLastFrame = 0xDA;
static_assert(sizeof kFrameLetters - 1 == kLastFrame - kFirstFrame + 1);

// The other bytes that a line-drawing set has a character for.
struct LineDrawingChar {
  unsigned char byte;
  char letter;
};
constexpr LineDrawingChar kLineDrawing[] = {
    {0xB0, 'a'}, {0xB1, 'a'}, {0xB2, 'a'},  // the three shades: the checker board
    {0xDB, '0'},                            // full block
    {0xF8, 'f'}, {0xF1, 'g'},               // degree sign, plus-minus
    {0xF3, 'y'}, {0xF2, 'z'},               // less-equal, greater-equal
    {0xE3, '{'}, {0x9C, '}'},               // pi, pound sign
    {0xF9, '~'}, {0xFA, '~'}, {0x07, '~'},  // bullets and middle dot
    {0x04, '`'},                            // diamond
    {0x18, '-'}, {0x19, '.'}, {0x1A, '+'}, {0x1B, ','},  // arrows up, down, right, left
};

void AppendUtf8(std::string& out, char32_t u) {
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

}  // namespace

char32_t Cp437ToUnicode(unsigned char c) { return kGlyphs[c]; }

std::optional<unsigned char> UnicodeToCp437(char32_t u) {
  if (u >= 0x20 && u < 0x7F) return static_cast<unsigned char>(u);
  for (int c = 0x80; c <= 0xFF; ++c)
    if (kGlyphs[c] == u) return static_cast<unsigned char>(c);
  for (const Alias& a : kAliases)
    if (a.unicode == u) return a.byte;
  return std::nullopt;
}

char Cp437ToAscii(unsigned char c) {
  if (c >= 0x20 && c < 0x7F) return static_cast<char>(c);
  if (c == 0 || c == 0xFF) return ' ';
  if (c >= 0xB0 && c <= 0xB2) return '#';
  if (c == 0xDB || (c >= 0xDC && c <= 0xDF)) return '#';
  if (c >= 0xB3 && c <= 0xDA) {
    char32_t u = kGlyphs[c];
    switch (u) {
      case 0x2502: case 0x2551: return '|';
      case 0x2500: return '-';
      case 0x2550: return '=';
      default: return '+';
    }
  }
  static constexpr char kLatin[] = "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao?--42!<>";
  if (c >= 0x80 && c < 0x80 + sizeof kLatin - 1) return kLatin[c - 0x80];
  switch (c) {
    case 0xE1: return 'B';
    case 0xE6: return 'u';
    case 0xF1: return '+';
    case 0xF6: return '/';
    case 0xF8: return 'o';
    case 0xFA: case 0xF9: return '.';
    case 0xFD: return '2';
    case 0xFE: return '#';
    case 0xF0: return '=';
    case 0xF2: return '>';
    case 0xF3: return '<';
    default: return '?';
  }
}

char Cp437ToLineDrawing(unsigned char c) {
  if (c >= kFirstFrame && c <= kLastFrame) return kFrameLetters[c - kFirstFrame];
  for (const LineDrawingChar& d : kLineDrawing)
    if (d.byte == c) return d.letter;
  return 0;
}

TerminalGlyph ChooseTerminalGlyph(unsigned char c, const std::function<bool(char32_t)>& localeHas,
                                  const std::function<bool(char)>& terminalHas) {
  char32_t u = kGlyphs[c];
  if (u < 0x80 || localeHas(u)) return {u, false};
  char letter = Cp437ToLineDrawing(c);
  if (letter != 0 && terminalHas(letter)) return {static_cast<char32_t>(letter), true};
  return {static_cast<char32_t>(Cp437ToAscii(c)), false};
}

bool LocaleIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

bool LocaleHas(char32_t u) {
  char bytes[MB_LEN_MAX];
  std::mbstate_t state{};
  auto w = static_cast<wchar_t>(u);
  return std::wcrtomb(bytes, w, &state) != static_cast<std::size_t>(-1) && wcwidth(w) == 1;
}

std::string Cp437ToLocaleText(std::string_view bytes) {
  std::string text;
  if (LocaleIsUtf8()) {
    for (unsigned char c : bytes) AppendUtf8(text, kGlyphs[c]);
    return text;
  }
  for (unsigned char c : bytes) {
    TerminalGlyph glyph = ChooseTerminalGlyph(c, LocaleHas, [](char) { return false; });
    if (glyph.ch < 0x80) {
      text += static_cast<char>(glyph.ch);
      continue;
    }
    char encoded[MB_LEN_MAX];
    std::mbstate_t state{};
    std::size_t n = std::wcrtomb(encoded, static_cast<wchar_t>(glyph.ch), &state);
    if (n != static_cast<std::size_t>(-1)) text.append(encoded, n);
  }
  return text;
}

}  // namespace platform
