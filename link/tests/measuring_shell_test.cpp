// The shared pieces of the measuring programs' start-up.

#include "link/measuring_shell.h"

#include <gtest/gtest.h>

#include <string>

namespace instrument_link {
namespace {

TEST(DataFileName, TypedFileNamesMayNotLeaveTheirFolder) {
  struct Case {
    std::string name;
    bool acceptable;
  } cases[] = {
      {"SITE01", true}, {"a-b_c.1", true}, {"", true},          {"..", true},
      {"A B", true},    {"~x!", true},     {"DATA\\S1", false}, {"../S1", false},
      {"/tmp", false},  {"S\t1", false},   {"S1\r", false},     {std::string("S\0", 2), false},
      {"S\x7f", false}, {"S\xe9", false},  {"\x81", false},
  };
  for (const Case& c : cases) EXPECT_EQ(FileNameAcceptable(c.name), c.acceptable) << c.name;
}

}  // namespace
}  // namespace instrument_link
