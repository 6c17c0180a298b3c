// Shows the plugin's output in the window: the picture, fitted into the
// window with its aspect kept and centred, over a checkerboard, on a dark
// surround. Draws into whatever framebuffer is bound for drawing, so a test
// can look at it without a window.
#pragma once

#include <cstdint>
#include <string>

namespace kyxhost {

// Where the picture lands in a target of targetWidth x targetHeight pixels.
struct PictureRect {
  int x = 0, y = 0, width = 0, height = 0;
};
PictureRect FitPicture(int pictureWidth, int pictureHeight, int targetWidth, int targetHeight);

class LivePresenter {
 public:
  static constexpr float kSquareSize = 16.0f;  // checkerboard square, target pixels

  LivePresenter() = default;
  ~LivePresenter();  // needs the context it was built in current
  LivePresenter(const LivePresenter&) = delete;
  LivePresenter& operator=(const LivePresenter&) = delete;

  bool Build(std::string* error);
  // Draws the premultiplied RGBA texture `picture` into the bound draw
  // framebuffer of targetWidth x targetHeight. Leaves no program, texture or
  // vertex array bound, texture unit 0 active and the viewport over the whole
  // target.
  void Draw(std::uint32_t picture, int pictureWidth, int pictureHeight, int targetWidth, int targetHeight) const;

 private:
  std::uint32_t program_ = 0;
  std::uint32_t vertexArray_ = 0;
  int originLocation_ = -1;
};

}  // namespace kyxhost
