/*
 * Checks the text rewrite that renames calls of pow, sqrt, log, log2, atan, normalize and
 * smoothstep to their fx-prefixed names, driven by one table of input and expected output. A name
 * is rewritten only where it stands alone and is followed by blanks or tabs and then "(" on the
 * same line, inside comments too. The table also backs a second test, that hardening hardened text
 * changes nothing. A third test drives ReplaceCalls directly with replacements that contain the
 * searched name.
 */
#include "core/SourceHardening.h"

#include <gtest/gtest.h>

namespace {

// One table row: `what` labels a failure, and `expected` is the exact text HardenSource must
// return for `input`.
struct HardeningCase {
  const char* what;
  const char* input;
  const char* expected;
};

// A line break between name and "(" stops the rewrite. So does a letter, digit, underscore or dot
// just before the name. Other punctuation and a non-ASCII byte do not stop it.
const HardeningCase kHardeningCases[] = {
    {"call at the very start of the text", "pow(a, b)", "fxPow(a, b)"},
    {"blank before the parenthesis", "x = pow (a, b);", "x = fxPow (a, b);"},
    {"blanks and a tab before the parenthesis", "x = pow \t (a, b);", "x = fxPow \t (a, b);"},
    {"line break before the parenthesis", "x = pow\n(a, b);", "x = pow\n(a, b);"},
    {"blank, then line break", "x = pow \n(a, b);", "x = pow \n(a, b);"},
    {"preceded by a letter", "x = mypow(a, b);", "x = mypow(a, b);"},
    {"preceded by a digit", "x = 2pow(a, b);", "x = 2pow(a, b);"},
    {"preceded by an underscore", "x = my_pow(a, b);", "x = my_pow(a, b);"},
    {"preceded by a dot", "x = s.pow(a, b);", "x = s.pow(a, b);"},
    {"preceded by punctuation", "x=(pow(a,b)*-pow(c,d));", "x=(fxPow(a,b)*-fxPow(c,d));"},
    {"preceded by a non-ASCII byte", "\xC3\xA9pow(a, b)", "\xC3\xA9" "fxPow(a, b)"},
    {"name used as a variable", "float pow = 1.0; y = pow;", "float pow = 1.0; y = pow;"},
    {"name at the very end", "y = pow", "y = pow"},
    {"name and blanks at the very end", "y = pow  ", "y = pow  "},
    {"longer name beginning with a built-in name", "power(x) + sqrtish(y)", "power(x) + sqrtish(y)"},
    {"case matters", "Pow(x, y) + SQRT(x)", "Pow(x, y) + SQRT(x)"},
    {"nested calls", "pow(pow(a, b), c)", "fxPow(fxPow(a, b), c)"},
    {"inversesqrt is left alone, sqrt is not", "inversesqrt(sqrt(x))", "inversesqrt(fxSqrt(x))"},
    {"log2 and log are told apart", "log2(x) + log(y) + log2 (z)", "fxLog2(x) + fxLog(y) + fxLog2 (z)"},
    {"two-argument and one-argument atan", "atan(y, x) + atan(t)", "fxAtan(y, x) + fxAtan(t)"},
    {"atan2 is not atan", "atan2(y, x)", "atan2(y, x)"},
    {"smoothstep and normalize", "normalize(v) * smoothstep(0.0, 1.0, x)",
     "fxNormalize(v) * fxSmoothstep(0.0, 1.0, x)"},
    {"safe names are not matched again", "fxPow(a, b) + fxSqrt(x) + fxLog2(y) + fxLog(z)",
     "fxPow(a, b) + fxSqrt(x) + fxLog2(y) + fxLog(z)"},
    {"line comment", "// take the pow(x, 2) here\n", "// take the fxPow(x, 2) here\n"},
    {"block comment", "/* sqrt (x) */", "/* fxSqrt (x) */"},
    {"every call on several lines", "a = sqrt(x);\nb = sqrt\t(y);\nc = sqrt\n(z);",
     "a = fxSqrt(x);\nb = fxSqrt\t(y);\nc = sqrt\n(z);"},
};

TEST(SourceHardening, RewritesExactlyTheCallsOfTheTable) {
  for (const HardeningCase& c : kHardeningCases) {
    EXPECT_EQ(kyx::HardenSource(c.input), c.expected) << c.what;
  }
}

// Every expected output contains only fx-prefixed names or names the rules skip, so a second pass
// must return its input unchanged.
TEST(SourceHardening, HardenedTextIsAFixedPoint) {
  for (const HardeningCase& c : kHardeningCases) {
    const std::string once = kyx::HardenSource(c.input);
    EXPECT_EQ(kyx::HardenSource(once), once) << c.what;
  }
}

// The search resumes after the inserted name; a safe name that ends with the
// built-in name must not be rewritten again (nor loop for ever).
TEST(SourceHardening, ReplaceCallsResumesAfterTheInsertedName) {
  // " f" still holds "f" followed by "(", so the text would grow without end if the search
  // restarted at the inserted name instead of after it.
  std::string text = "f(x) + f (y)";
  kyx::ReplaceCalls(text, "f", " f");
  EXPECT_EQ(text, " f(x) +  f (y)");

  // Each "ab(" becomes "abab(" once; the second call must still be found after the first
  // replacement lengthened the text by two characters.
  std::string doubled = "ab(1); ab(2)";
  kyx::ReplaceCalls(doubled, "ab", "abab");
  EXPECT_EQ(doubled, "abab(1); abab(2)");
}

}  // namespace
