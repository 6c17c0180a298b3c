#version 410 core
// The plainest effect there is: the input, copied. Its cost is the floor
// under every effect at the same size.
uniform sampler2D inputTexture;
uniform vec2 maxUV;

in vec2 pictureUV;
out vec4 outColor;

void main() {
  outColor = texture(inputTexture, pictureUV * maxUV);
}
