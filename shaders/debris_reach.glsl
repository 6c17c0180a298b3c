#version 410 core
// Which pieces can reach each 16 × 16 pixel tile of the composite: one bit per
// piece, 24 pieces to a channel (whole numbers below 2^24 are exact in a
// float). A piece is listed when its reach circle touches the tile, and, for
// tiles in the bottom strip, when it casts a floor shadow there. The composite
// then visits only the listed pieces, in index order, and still runs its own
// per-pixel reach test, so the picture is the same as visiting all of them.
uniform sampler2D s0Tex;
uniform sampler2D s1Tex;
uniform sampler2D s2Tex;
uniform sampler2D s3Tex;
uniform float lastDt;
uniform float aspect;
uniform float mStretch;
uniform float mExpand;
uniform float mFlutA;
uniform vec2 viewSize;
in vec2 uv;
out vec4 fragColor;

const float DCAM = 2.0;
const float TILE = 16.0;
// Covers the rounding between this pass's tile bounds and the composite's
// pixel positions, in frame heights.
const float MARGIN = 1e-4;

void main()
{
	vec2 tile = floor(gl_FragCoord.xy);
	vec2 uv0 = tile * TILE / viewSize;
	vec2 uv1 = min((tile + 1.0) * TILE, viewSize) / viewSize;
	vec2 lo = vec2(uv0.x * aspect, uv0.y);
	vec2 hi = vec2(uv1.x * aspect, uv1.y);
	vec2 C = vec2(aspect * 0.5, 0.5);
	bool shadowRows = uv0.y < 0.08;

	uvec4 words = uvec4(0u);
	for (int index = 0; index < 96; ++index)
	{
		ivec2 texel = ivec2(index, 0);
		float life = texelFetch(s1Tex, texel, 0).r;
		if (life <= 0.0)
			continue;
		vec4 s0 = texelFetch(s0Tex, texel, 0);
		float size = texelFetch(s2Tex, texel, 0).r;
		float z = texelFetch(s3Tex, texel, 0).r;

		float persp = DCAM / max(DCAM + z, 0.35);
		vec2 cp = C + (vec2(s0.r * aspect, s0.g) - C) * persp;
		float spd = length(vec2(s0.b * aspect, s0.a) * persp);
		float sz0 = size * persp;
		float ext = sz0 * (1.0 + mStretch * spd * 8.0) * (1.0 + mExpand) * 1.7 + mFlutA * 0.2 + spd * lastDt * 1.5;

		vec2 nearest = clamp(cp, lo, hi);
		float reach = abs(ext) + MARGIN;
		bool touches = dot(cp - nearest, cp - nearest) <= reach * reach;
		bool shadows = shadowRows && s0.g - 0.03 < 0.2;
		// NaN anywhere in a piece's state: list it, the composite decides.
		bool undecided = !(dot(cp - nearest, cp - nearest) >= 0.0) || !(ext >= 0.0 || ext < 0.0);
		if (touches || shadows || undecided)
			words[index / 24] |= 1u << uint(index % 24);
	}
	fragColor = vec4(words);
}
