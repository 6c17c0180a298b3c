// The frames of a folder of PNG files, as a sequence plays them: in natural
// order (f2 before f10, as a file browser shows them), hidden files left out.
#pragma once

#include <string>
#include <vector>

namespace kyxhost {

struct PictureFolder {
  std::vector<std::string> frames;  // full paths, in playing order
  std::vector<std::string> hidden;  // names of the hidden files left out (._x.png, .DS_Store), sorted
};

// Whether `a` comes before `b` in natural order: runs of digits compare by
// their value, everything else character by character; names equal that way
// (f2, f02) fall back to plain order, so the order is total.
bool NaturalLess(const std::string& a, const std::string& b);

// The regular files of `folder` whose names end in .png (any case) and do not
// start with a dot. False with *error set when the folder cannot be read.
bool ListPictureFolder(const std::string& folder, PictureFolder* out, std::string* error);

}  // namespace kyxhost
