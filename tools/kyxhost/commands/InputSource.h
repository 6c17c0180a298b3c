// Where `kyxhost render` takes its input pictures from: the built-in
// performer, one PNG file, or a directory of PNG files played as a looped
// sequence in file-name order. PNG files hold straight alpha; pictures come
// out premultiplied, as a host hands them to a plugin.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tools/kyxhost/lib/Image.h"

namespace kyxhost {

class InputSource {
 public:
  // `where`: empty or "performer", a PNG file, or a directory. Null with
  // *error set when a file cannot be read or a directory holds no PNG.
  static std::unique_ptr<InputSource> Open(const std::string& where, std::string* error);

  bool IsPerformer() const { return files_.empty(); }
  // The size of the first picture of a file or sequence; 0 for the performer.
  int NaturalWidth() const { return first_.width; }
  int NaturalHeight() const { return first_.height; }

  // The picture of frame `frame` at `seconds`; the performer is drawn at
  // width x height. False with *error set when a sequence file cannot be read.
  bool Frame(int frame, double seconds, int width, int height, Image* out, std::string* error) const;

 private:
  std::vector<std::string> files_;
  Image first_;
};

}  // namespace kyxhost
