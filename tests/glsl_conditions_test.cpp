// The rewrite that a scene's program variant makes: a uniform read by a
// condition (if, while, a for loop's bound, the condition of a ?:) is read
// from a constant there, and nowhere else.
#include <gtest/gtest.h>

#include <string>

#include "engine/glsl_dialect.h"

TEST(GlslConditions, OnlyTheConditionsReadTheConstant) {
  const struct {
    const char* what;
    const char* source;
    const char* expected;
    int replaced;
  } table[] = {
      {"an if's condition, not its branch", "if (uA != 0.0) x = uA;", "if (uAHeld != 0.0) x = uA;", 1},
      {"a while's condition", "while (x < uA) x += uA;", "while (x < uAHeld) x += uA;", 1},
      {"a for loop's bound, not its start or step", "for (int i = int(uA); i < int(uA); i += int(uA)) {}",
       "for (int i = int(uA); i < int(uAHeld); i += int(uA)) {}", 1},
      {"a ?:'s condition after an assignment", "float y = uA > 1.0 ? uA : 2.0;", "float y = uAHeld > 1.0 ? uA : 2.0;",
       1},
      {"a ?: inside an argument list, after ==", "y = mix(a, uA, b == uA ? 1.0 : 0.0);",
       "y = mix(a, uA, b == uAHeld ? 1.0 : 0.0);", 1},
      {"a ?: inside an if's condition, found twice", "if (f(uA ? 1.0 : 0.0) > 0.0) {}",
       "if (f(uAHeld ? 1.0 : 0.0) > 0.0) {}", 1},
      {"only in a ?:'s values", "c = mod(cell, 2.0) == 1.0 ? uA : b;", "c = mod(cell, 2.0) == 1.0 ? uA : b;", 0},
      {"a comment and a longer name", "// if (uA > 0.0)\nif (uAB > 0.0) {}", "// if (uA > 0.0)\nif (uAB > 0.0) {}", 0},
  };
  for (const auto& c : table) {
    int replaced = -1;
    EXPECT_EQ(WithNameInConditions(c.source, "uA", "uAHeld", replaced), c.expected) << c.what;
    EXPECT_EQ(replaced, c.replaced) << c.what;
  }
}
