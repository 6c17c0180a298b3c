#version 410 core
// Which pieces can reach each 16 × 16 pixel tile of the composite: one bit per
// piece, 24 pieces to a channel (whole numbers below 2^24 are exact in a
// float). A piece is listed when its reach circle touches the tile, and, for
// tiles in the bottom strip, when its floor shadow is not exactly 0 somewhere
// in the tile. The composite then visits only the listed pieces, in index
// order, and still runs its own per-pixel reach test, so the picture is the
// same as visiting all of them, to the bit.
uniform sampler2D s0Tex;
uniform sampler2D s1Tex;
uniform sampler2D s2Tex;
uniform sampler2D s3Tex;
in vec2 uv;
out vec4 fragColor;

const float DCAM = 2.0;
const float TILE = 16.0;
// Covers the rounding between this pass's tile bounds and the composite's
// pixel positions, in frame heights.
const float MARGIN = 1e-4;
// The composite's floor shadow of a piece is exp(-D) * exp(-12 * max(hgt, 0)) * 0.5
// (times 1 or 0 for alive), with D = (dx^2 + (5 dy)^2) / max(2 sz0^2, 1e-6), dx the
// pixel's distance from the piece's x and dy its height above or below the floor
// line y = 0.03. Where D + 12 * max(hgt, 0) >= 105 the product is below e^-104,
// under half the smallest float (2^-150 = e^-103.97): it is exactly 0, and 0 never
// raises the shadow's max. The 1 between 104 and 105 covers exp's own error.
const float SHADOW_GONE = 105.0;
const float FLOOR_LINE = 0.03;
const float SHADOW_ROWS = 0.08;

// A droplet (shape 3) covers a pixel only where the composite's m ends above
// 0.001. Its body 1 - smoothstep(0.85, 1, |q|) is 0 from |q| = 1 on, and |q| >= 1
// wherever the pixel is sz * along or more from the piece (q divides the
// distance by sz, and its travel part also by along >= 1). What is left there is
// the end-of-life blob, 0.85 exp(-1.6 |lf|^2) * 0.35 * endB * (1 - 0.85 endB)
// times factors that are all at most 1, with |lf| >= |dp| / sz: it is at most
// 0.0009 beyond |dp|^2 = sz^2 ln(0.2975 w / 0.0009) / 1.6, w = endB (1 - 0.85 endB).
// The 0.0009 against 0.001 and the 1.01 on the radius cover float rounding.
// The composite still tests its own reach circle, so the list takes the smaller.
const int DROPLET = 3;
const float DROPLET_BLOB_PEAK = 0.85 * 0.35 / 0.0009;

float dropletReach(float life, float sz0, float spd, float lastDt, float persp)
{
	// A grid snap moves the piece's centre by up to a cell: keep the full reach.
	if (mQuant > 0.5)
		return 1e30;
	float endB = 1.0 - smoothstep(0.0, 0.5, life);
	float sz = sz0 * (1.0 + mExpand * (1.0 - life)) * (1.0 + 0.35 * endB);
	float blurLen = spd * lastDt * 0.5 / max(sz, 1e-4);
	float along = 1.0 + mStretch * spd * 8.0 + blurLen;
	float blob = sqrt(max(log(DROPLET_BLOB_PEAK * endB * (1.0 - 0.85 * endB)), 0.0) / 1.6);
	// The flutter shifts the piece sideways by at most this much.
	float flutter = abs(mFlutA / max(mFlutW, 0.001)) * persp;
	return abs(sz) * max(along, blob) * 1.01 + flutter;
}

void main()
{
	// The step the pieces moved in this frame: the block's dt.
	float lastDt = dt;
	vec2 tile = floor(gl_FragCoord.xy);
	// The first and the last pixel centre of the tile: the composite reads no other points.
	vec2 uv0 = (tile * TILE + 0.5) / viewSize;
	vec2 uv1 = (min((tile + 1.0) * TILE, viewSize) - 0.5) / viewSize;
	vec2 lo = vec2(uv0.x * aspect, uv0.y);
	vec2 hi = vec2(uv1.x * aspect, uv1.y);
	vec2 C = vec2(aspect * 0.5, 0.5);
	bool shadowRows = uv0.y < SHADOW_ROWS;
	// The rows of this tile that the composite shadows, and their point nearest the floor line.
	float floorDy = max(abs(FLOOR_LINE - clamp(FLOOR_LINE, lo.y, min(hi.y, SHADOW_ROWS))) - MARGIN, 0.0);

	uvec4 words = uvec4(0u);
	for (int index = 0; index < 96; ++index)
	{
		ivec2 texel = ivec2(index, 0);
		float life = texelFetch(s1Tex, texel, 0).r;
		if (life <= 0.0)
			continue;
		vec4 s0 = texelFetch(s0Tex, texel, 0);
		float size = texelFetch(s2Tex, texel, 0).r;
		float hgt = s0.g - FLOOR_LINE;
		float z = texelFetch(s3Tex, texel, 0).r;

		float persp = DCAM / max(DCAM + z, 0.35);
		vec2 cp = C + (vec2(s0.r * aspect, s0.g) - C) * persp;
		float spd = length(vec2(s0.b * aspect, s0.a) * persp);
		float sz0 = size * persp;
		float ext = sz0 * (1.0 + mStretch * spd * 8.0) * (1.0 + mExpand) * 1.7 + mFlutA * 0.2 + spd * lastDt * 1.5;

		vec2 nearest = clamp(cp, lo, hi);
		float reach = abs(ext);
		if (mShape == DROPLET)
			reach = min(reach, dropletReach(life, sz0, spd, lastDt, persp));
		reach += MARGIN;
		bool touches = dot(cp - nearest, cp - nearest) <= reach * reach;
		float floorDx = max(abs(cp.x - clamp(cp.x, lo.x, hi.x)) - MARGIN, 0.0);
		float fall = (floorDx * floorDx + 25.0 * floorDy * floorDy) / max(sz0 * sz0 * 2.0, 1e-6) + max(hgt, 0.0) * 12.0;
		bool shadows = shadowRows && hgt < 0.2 && life >= 0.001 && fall < SHADOW_GONE;
		// NaN anywhere in a piece's state: list it, the composite decides.
		bool undecided = !(dot(cp - nearest, cp - nearest) >= 0.0) || !(ext >= 0.0 || ext < 0.0);
		if (touches || shadows || undecided)
			words[index / 24] |= 1u << uint(index % 24);
	}
	fragColor = vec4(words);
}
