/*
 * Fits the plugin's picture into the window and draws it. FitPicture computes the centred
 * rectangle that keeps the picture's aspect; Build compiles the presenting program and sets its
 * constant uniforms once; Draw clears the whole target to dark grey, draws the texture into the
 * fitted rectangle with that program and restores the viewport. Build must run with the context
 * current, and the destructor needs the same context.
 */
#include "tools/kyxhost/live/LivePresenter.h"

#include "ffgl/GlApi.h"

#include <algorithm>

#include "tools/kyxhost/commands/GlslProgram.h"

namespace kyxhost {

PictureRect FitPicture(int pictureWidth, int pictureHeight, int targetWidth, int targetHeight) {
  PictureRect rect;
  // Any size of zero or below yields an empty rectangle, which Draw skips.
  if (pictureWidth <= 0 || pictureHeight <= 0 || targetWidth <= 0 || targetHeight <= 0) return rect;
  // Compared as whole numbers so that a window of the picture's own size
  // shows it pixel for pixel.
  if (static_cast<long long>(targetWidth) * pictureHeight <= static_cast<long long>(targetHeight) * pictureWidth) {
    // Width fills the target when its aspect is the narrower or equal: a 1920x1080 picture in
    // 800x600 compares 864000 <= 1152000, giving 800x450 at y 75.
    rect.width = targetWidth;
    rect.height = std::max(1, static_cast<int>(static_cast<long long>(targetWidth) * pictureHeight / pictureWidth));
  } else {
    // Otherwise height fills it; either way at least 1 pixel, so a very flat picture stays
    // visible.
    rect.height = targetHeight;
    rect.width = std::max(1, static_cast<int>(static_cast<long long>(targetHeight) * pictureWidth / pictureHeight));
  }
  // Integer halves centre it; an odd leftover pixel falls on the far side.
  rect.x = (targetWidth - rect.width) / 2;
  rect.y = (targetHeight - rect.height) / 2;
  return rect;
}

LivePresenter::~LivePresenter() {
  if (program_) glDeleteProgram(program_);
  if (vertexArray_) glDeleteVertexArrays(1, &vertexArray_);
}

bool LivePresenter::Build(std::string* error) {
  program_ = BuildGlslProgram("kyxhost_copy_vertex.glsl", "kyxhost_present_fragment.glsl", "the window program", error);
  if (!program_) return false;
  glUseProgram(program_);
  // The sampler reads texture unit 0, which Draw activates.
  glUniform1i(glGetUniformLocation(program_, "picture"), 0);
  glUniform1f(glGetUniformLocation(program_, "squareSize"), kSquareSize);
  originLocation_ = glGetUniformLocation(program_, "pictureOrigin");
  glUseProgram(0);
  // An empty vertex array: a core profile needs one bound to draw, even with no attributes.
  glGenVertexArrays(1, &vertexArray_);
  return true;
}

void LivePresenter::Draw(std::uint32_t picture, int pictureWidth, int pictureHeight, int targetWidth,
                         int targetHeight) const {
  glViewport(0, 0, targetWidth, targetHeight);
  glClearColor(0.1f, 0.1f, 0.1f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  PictureRect rect = FitPicture(pictureWidth, pictureHeight, targetWidth, targetHeight);
  if (rect.width > 0) {
    // The viewport confines the strip to the fitted rectangle, whose corner in target pixels goes
    // to pictureOrigin.
    glViewport(rect.x, rect.y, rect.width, rect.height);
    glUseProgram(program_);
    glUniform2f(originLocation_, static_cast<float>(rect.x), static_cast<float>(rect.y));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, picture);
    glBindVertexArray(vertexArray_);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glBindVertexArray(0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
  }
  // Restored so callers find the viewport over the whole target.
  glViewport(0, 0, targetWidth, targetHeight);
}

}  // namespace kyxhost
