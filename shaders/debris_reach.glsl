#version 410 core
// Which pieces can reach each 16 × 16 pixel tile of the composite: one bit per
// piece, 24 pieces to a channel (whole numbers below 2^24 are exact in a
// float), in two lists. Output 0 lists a piece when its reach circle touches
// the tile (for a droplet: when its shape does, see debris_pieces.glsl);
// output 1, for tiles in the bottom strip, when its floor shadow is not
// exactly 0 somewhere in the tile. The composite then shades only the pieces
// of the first list and gathers the floor shadow only over the second, in
// index order, and still runs its own per-pixel tests, so the picture is the
// same as visiting all of them, to the bit.
uniform sampler2D pieceTex;  // the piece table (debris_pieces.glsl)
in vec2 uv;
layout(location = 0) out vec4 reachOut;
layout(location = 1) out vec4 shadowOut;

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
	bool shadowRows = uv0.y < SHADOW_ROWS;
	// The rows of this tile that the composite shadows, and their point nearest the floor line.
	float floorDy = max(abs(FLOOR_LINE - clamp(FLOOR_LINE, lo.y, min(hi.y, SHADOW_ROWS))) - MARGIN, 0.0);

	uvec4 words = uvec4(0u);
	uvec4 shadowWords = uvec4(0u);
	for (int index = 0; index < 96; ++index)
	{
		vec4 t1 = texelFetch(pieceTex, ivec2(index, 1), 0);
		float life = t1.x;
		if (life <= 0.0)
			continue;
		vec4 t0 = texelFetch(pieceTex, ivec2(index, 0), 0);
		vec4 t9 = texelFetch(pieceTex, ivec2(index, 8), 0);
		vec2 cp = t0.xy;
		float sz0 = t0.w;
		float hgt = t1.y - FLOOR_LINE;
		float ext = t1.w;

		vec2 nearest = clamp(cp, lo, hi);
		// The reach circle's radius, for a droplet no more than its shape's.
		float reach = t9.w + MARGIN;
		bool touches = dot(cp - nearest, cp - nearest) <= reach * reach;
		float floorDx = max(abs(cp.x - clamp(cp.x, lo.x, hi.x)) - MARGIN, 0.0);
		float fall = (floorDx * floorDx + 25.0 * floorDy * floorDy) / max(sz0 * sz0 * 2.0, 1e-6) + max(hgt, 0.0) * 12.0;
		bool shadows = shadowRows && hgt < 0.2 && life >= 0.001 && fall < SHADOW_GONE;
		// NaN anywhere in a piece's state: list it, the composite decides.
		bool undecided = !(dot(cp - nearest, cp - nearest) >= 0.0) || !(ext >= 0.0 || ext < 0.0);
		uint bit = 1u << uint(index % 24);
		if (touches || undecided)
			words[index / 24] |= bit;
		if (shadows || undecided)
			shadowWords[index / 24] |= bit;
	}
	reachOut = vec4(words);
	shadowOut = vec4(shadowWords);
}
