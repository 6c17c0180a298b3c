#version 410 core
// A quad over the whole viewport drawn as a four-vertex strip, without any
// vertex buffer.
out vec2 pictureUV;

void main() {
  vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
  pictureUV = corner;
  gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
