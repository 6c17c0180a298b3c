#version 410 core
// Debris atlas capture: 12 x 8 tiles of 32 x 32 texels, one per piece. A tile
// takes the effect's output around its piece only in the frame the piece is
// born; otherwise the previous atlas is carried forward unchanged.
uniform sampler2D fxTex;
uniform sampler2D prevAtlas;
uniform sampler2D s0Tex;
uniform sampler2D s2Tex;
in vec2 uv;
out vec4 fragColor;

void main()
{
	const vec2 tiles = vec2(12.0, 8.0);
	vec2 t = min(floor(uv * tiles), tiles - 1.0);
	int i = int(t.y) * 12 + int(t.x);
	vec4 s2 = texelFetch(s2Tex, ivec2(i, 0), 0);
	if (s2.b < 0.5)
	{
		fragColor = texelFetch(prevAtlas, ivec2(gl_FragCoord.xy), 0);
		return;
	}
	vec2 loc = fract(uv * tiles) * 2.0 - 1.0;
	vec2 c = texelFetch(s0Tex, ivec2(i, 0), 0).rg;
	fragColor = texture(fxTex, c + loc * s2.r * vec2(1.0 / aspect, 1.0));
}
