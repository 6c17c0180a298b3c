#version 410 core
// The inertia pre-filter: inertiaDisc (inertia_disc.glsl, inserted after this
// line) once per field texel.
uniform sampler2D physTex;
uniform float aspYX;
in vec2 uv;
out vec4 fragColor;
void main()
{
	fragColor = vec4( inertiaDisc( physTex, uv, aspYX ), 0.0, 1.0 );
}
