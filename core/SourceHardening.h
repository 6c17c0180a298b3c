// Rewrites calls of built-ins with awkward edge inputs into calls of their
// safe counterparts (the fx functions of safe_maths.glsl).
#pragma once

#include <string>
#include <string_view>

namespace kyx {

// Renames every call of `name` in `text` to `safeName`. A call is the name,
// not preceded by an identifier character or ".", followed by "(" after
// optional blanks or tabs on the same line.
void ReplaceCalls(std::string& text, std::string_view name, std::string_view safeName);

// Applies the whole rewrite table (smoothstep, normalize, sqrt, pow, atan,
// log2, log) to one program body.
std::string HardenSource(std::string text);

}  // namespace kyx
