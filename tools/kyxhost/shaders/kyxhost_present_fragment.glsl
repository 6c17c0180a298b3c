#version 410 core
// The plugin's premultiplied output over a checkerboard of light and mid grey
// squares, the way a host's preview shows transparency. The squares count from
// the picture's lower-left corner in window pixels.
uniform sampler2D picture;
uniform vec2 pictureOrigin;
uniform float squareSize;

in vec2 pictureUV;
out vec4 outColor;

void main() {
  vec2 cell = floor((gl_FragCoord.xy - pictureOrigin) / squareSize);
  float grey = mod(cell.x + cell.y, 2.0) < 0.5 ? 0.8 : 0.6;
  vec4 effect = texture(picture, pictureUV);
  outColor = vec4(effect.rgb + (1.0 - effect.a) * vec3(grey), 1.0);
}
