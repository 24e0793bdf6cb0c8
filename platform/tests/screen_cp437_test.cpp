// Code page 437 glyphs as Unicode, typed Unicode back to the code page, the
// ASCII stand-ins and the line-drawing characters for terminals without
// Unicode, and the choice between them.
#include <gtest/gtest.h>

#include <clocale>
#include <set>
#include <string>
#include <string_view>

#include "platform/cp437.h"

namespace platform {
namespace {

TEST(ScreenCp437, LineDrawingAndShadeOfTheSettingsPanel) {
  struct Case {
    unsigned char byte;
    char32_t unicode;
  };
  const Case cases[] = {
      {201, U'\u2554'}, {205, U'\u2550'}, {187, U'\u2557'}, {186, U'\u2551'},
      {199, U'\u255F'}, {196, U'\u2500'}, {182, U'\u2562'}, {200, U'\u255A'},
      {188, U'\u255D'}, {177, U'\u2592'}, {176, U'\u2591'}, {178, U'\u2593'},
      {219, U'\u2588'}, {179, U'\u2502'}, {218, U'\u250C'}, {217, U'\u2518'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cp437ToUnicode(c.byte), c.unicode) << int(c.byte);
    EXPECT_EQ(UnicodeToCp437(c.unicode), c.byte) << int(c.byte);
  }
}

TEST(ScreenCp437, EveryByteHasItsOwnVisibleGlyph) {
  std::set<char32_t> seen;
  for (int c = 1; c < 255; ++c) {
    char32_t u = Cp437ToUnicode(static_cast<unsigned char>(c));
    EXPECT_GE(u, U' ') << c;
    EXPECT_TRUE(seen.insert(u).second) << "byte " << c << " repeats a glyph";
  }
  EXPECT_EQ(Cp437ToUnicode(0), U' ');
  EXPECT_EQ(Cp437ToUnicode(255), U'\u00A0');
}

TEST(ScreenCp437, ControlRangeShowsThePcSymbols) {
  EXPECT_EQ(Cp437ToUnicode(1), U'\u263A');
  EXPECT_EQ(Cp437ToUnicode(7), U'\u2022');
  EXPECT_EQ(Cp437ToUnicode(13), U'\u266A');
  EXPECT_EQ(Cp437ToUnicode(27), U'\u2190');
  EXPECT_EQ(Cp437ToUnicode(31), U'\u25BC');
  EXPECT_EQ(Cp437ToUnicode(127), U'\u2302');
}

TEST(ScreenCp437, TypedCharactersComeBackAsCodePageBytes) {
  for (int c = 32; c < 127; ++c) EXPECT_EQ(UnicodeToCp437(static_cast<char32_t>(c)), c);
  for (int c = 128; c < 256; ++c)
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<unsigned char>(c))), c) << c;
  EXPECT_EQ(UnicodeToCp437(U'\u00B5'), 0xE6);  // micro sign, as in "uT"
  EXPECT_EQ(UnicodeToCp437(U'\u03BC'), 0xE6);  // Greek mu typed for it
  EXPECT_EQ(UnicodeToCp437(U'\u00B0'), 0xF8);  // degree sign
  EXPECT_EQ(UnicodeToCp437(U'\u00E4'), 0x84);
}

TEST(ScreenCp437, CharactersOutsideTheCodePageAndControlGlyphsAreNotTaken) {
  EXPECT_EQ(UnicodeToCp437(U'\u20AC'), std::nullopt);  // euro sign
  EXPECT_EQ(UnicodeToCp437(U'\u263A'), std::nullopt);  // the smiley of byte 1
  EXPECT_EQ(UnicodeToCp437(U'\u2302'), std::nullopt);  // the house of byte 127
  EXPECT_EQ(UnicodeToCp437(U'\n'), std::nullopt);
  EXPECT_EQ(UnicodeToCp437(0x1F600), std::nullopt);
}

TEST(ScreenCp437, AsciiStandInsKeepThePanelReadable) {
  EXPECT_EQ(Cp437ToAscii(201), '+');
  EXPECT_EQ(Cp437ToAscii(205), '=');
  EXPECT_EQ(Cp437ToAscii(186), '|');
  EXPECT_EQ(Cp437ToAscii(196), '-');
  EXPECT_EQ(Cp437ToAscii(199), '+');
  EXPECT_EQ(Cp437ToAscii(177), '#');
  EXPECT_EQ(Cp437ToAscii('A'), 'A');
  EXPECT_EQ(Cp437ToAscii(0x82), 'e');
  EXPECT_EQ(Cp437ToAscii(0xAF), '>');
  EXPECT_EQ(Cp437ToAscii(0), ' ');
  for (int c = 0; c < 256; ++c) {
    char a = Cp437ToAscii(static_cast<unsigned char>(c));
    EXPECT_TRUE(a >= ' ' && a < 127) << c;
  }
}

TEST(ScreenCp437, SettingsPanelFramesAndShadeHaveLineDrawingCharacters) {
  struct Case {
    unsigned char byte;
    char letter;
  };
  // Double lines drawn single: corners, lines and the separators' tees.
  const Case cases[] = {
      {201, 'l'}, {205, 'q'}, {187, 'k'}, {186, 'x'}, {199, 't'},
      {196, 'q'}, {182, 'u'}, {200, 'm'}, {188, 'j'}, {177, 'a'},
  };
  for (const Case& c : cases) EXPECT_EQ(Cp437ToLineDrawing(c.byte), c.letter) << int(c.byte);
}

TEST(ScreenCp437, EveryFrameCharacterIsDrawnWithTheSingleLineOfItsShape) {
  // The VT100's glyph of each frame letter.
  struct Letter {
    char letter;
    char32_t glyph;
  };
  const Letter letters[] = {
      {'l', U'\u250C'}, {'k', U'\u2510'}, {'m', U'\u2514'}, {'j', U'\u2518'},
      {'t', U'\u251C'}, {'u', U'\u2524'}, {'w', U'\u252C'}, {'v', U'\u2534'},
      {'q', U'\u2500'}, {'x', U'\u2502'}, {'n', U'\u253C'},
  };
  for (const Letter& l : letters)
    EXPECT_EQ(Cp437ToLineDrawing(*UnicodeToCp437(l.glyph)), l.letter) << l.letter;
  // Double and mixed ones take the same letters.
  EXPECT_EQ(Cp437ToLineDrawing(0xD5), 'l');  // single down, double right
  EXPECT_EQ(Cp437ToLineDrawing(0xB9), 'u');  // double tee pointing left
  EXPECT_EQ(Cp437ToLineDrawing(0xCE), 'n');  // double crossing
  EXPECT_EQ(Cp437ToLineDrawing(0xD0), 'v');  // double up, single horizontal
  for (int c = 0xB3; c <= 0xDA; ++c)
    EXPECT_NE(std::string_view("lkmjtuwvqxn").find(Cp437ToLineDrawing(static_cast<unsigned char>(c))),
              std::string_view::npos)
        << c;
  for (int c = 0x20; c < 0x7F; ++c) EXPECT_EQ(Cp437ToLineDrawing(static_cast<unsigned char>(c)), 0) << c;
  EXPECT_EQ(Cp437ToLineDrawing(0x82), 0);  // e acute
  EXPECT_EQ(Cp437ToLineDrawing(0xDC), 0);  // lower half block
}

TEST(ScreenCp437, TerminalGlyphIsTheLocalesThenTheLineDrawingSetsThenAscii) {
  auto none = [](char32_t) { return false; };
  auto latin1 = [](char32_t u) { return u >= 0xA0 && u <= 0xFF; };
  auto noLetter = [](char) { return false; };
  auto everyLetter = [](char) { return true; };
  auto framesOnly = [](char letter) { return std::string_view("lkmjtuwvqxn").find(letter) != std::string_view::npos; };
  struct Case {
    unsigned char byte;
    std::function<bool(char32_t)> localeHas;
    std::function<bool(char)> terminalHas;
    TerminalGlyph shown;
  };
  const Case cases[] = {
      {'A', none, noLetter, {U'A', false}},
      {0, none, everyLetter, {U' ', false}},
      {201, none, everyLetter, {U'l', true}},
      {201, none, noLetter, {U'+', false}},
      {205, none, noLetter, {U'=', false}},
      {177, none, everyLetter, {U'a', true}},
      {177, none, framesOnly, {U'#', false}},  // a set without the checker board
      {201, latin1, framesOnly, {U'l', true}},
      {0x82, latin1, everyLetter, {U'\u00E9', false}},  // e acute as itself
      {0x82, none, everyLetter, {U'e', false}},
      {0xF8, latin1, everyLetter, {U'\u00B0', false}},  // the locale's degree sign first
      {0xF8, none, everyLetter, {U'f', true}},
      {0xFF, latin1, noLetter, {U'\u00A0', false}},
      {0xFF, none, noLetter, {U' ', false}},
      {0x01, latin1, everyLetter, {U'?', false}},  // the smiley has no stand-in
  };
  for (const Case& c : cases) {
    TerminalGlyph shown = ChooseTerminalGlyph(c.byte, c.localeHas, c.terminalHas);
    EXPECT_EQ(shown.ch, c.shown.ch) << int(c.byte);
    EXPECT_EQ(shown.lineDrawing, c.shown.lineDrawing) << int(c.byte);
  }
}

// Sets the character type of the process for one test.
class CharacterTypeScope {
 public:
  explicit CharacterTypeScope(const char* name) : ok_(std::setlocale(LC_CTYPE, name) != nullptr) {}
  ~CharacterTypeScope() { std::setlocale(LC_CTYPE, "C"); }
  bool ok() const { return ok_; }

 private:
  bool ok_;
};

TEST(ScreenCp437, TextForTheLocaleIsUtf8UnderUtf8AndAsciiUnderC) {
  const std::string panel = "\xC9\xCD\xBB \xB1 caf\x82";
  {
    CharacterTypeScope locale("C");
    ASSERT_TRUE(locale.ok());
    EXPECT_FALSE(LocaleIsUtf8());
    EXPECT_FALSE(LocaleHas(U'\u00E9'));
    EXPECT_TRUE(LocaleHas(U'e'));
    EXPECT_EQ(Cp437ToLocaleText(panel), "+=+ # cafe");
  }
  CharacterTypeScope locale("C.UTF-8");
  if (!locale.ok()) GTEST_SKIP() << "no C.UTF-8 locale here";
  EXPECT_TRUE(LocaleIsUtf8());
  EXPECT_TRUE(LocaleHas(U'\u2554'));
  EXPECT_EQ(Cp437ToLocaleText(panel), "\u2554\u2550\u2557 \u2592 caf\u00E9");
}

}  // namespace
}  // namespace platform
