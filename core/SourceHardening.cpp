#include "core/SourceHardening.h"

namespace kyx {
namespace {

// The C-locale test, independent of whatever locale the host process set.
bool IsAsciiAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool ContinuesIdentifier(char c) { return IsAsciiAlnum(c) || c == '_' || c == '.'; }

struct Rewrite {
  std::string_view name;
  std::string_view safeName;
};

// "log2" before "log": a rewritten "log2(" no longer starts with "log(".
constexpr Rewrite kRewrites[] = {
    {"smoothstep", "fxSmoothstep"}, {"normalize", "fxNormalize"}, {"sqrt", "fxSqrt"},
    {"pow", "fxPow"},               {"atan", "fxAtan"},           {"log2", "fxLog2"},
    {"log", "fxLog"},
};

}  // namespace

void ReplaceCalls(std::string& text, std::string_view name, std::string_view safeName) {
  if (name.empty()) return;
  std::size_t p = text.find(name);
  while (p != std::string::npos) {
    std::size_t next = p + 1;
    const bool startsName = p == 0 || !ContinuesIdentifier(text[p - 1]);
    std::size_t i = p + name.size();
    if (startsName && i < text.size()) {
      while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
      if (i < text.size() && text[i] == '(') {
        text.replace(p, name.size(), safeName);
        // Resume after the inserted name so it is never matched again.
        next = p + (safeName.empty() ? 0 : safeName.size());
      }
    }
    p = text.find(name, next);
  }
}

std::string HardenSource(std::string text) {
  for (const Rewrite& rewrite : kRewrites) ReplaceCalls(text, rewrite.name, rewrite.safeName);
  return text;
}

}  // namespace kyx
