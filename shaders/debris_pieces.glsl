#version 410 core
// The debris piece table: what the composite and the reach list need of each
// piece that does not depend on the pixel, worked out once a frame instead of
// once per pixel and piece. Drawn into a 96 x 9 target: column i is piece i,
// each row one vec4:
//   0 projected centre, reach circle radius squared, projected size sz0
//   1 life, height, depth, reach circle radius
//   2 travel direction (no number when still), speed, size sz
//   3 blur length, 1 + 0.3 blur length, end-of-life share endB, flutter shift
//   4 cos and sin of the turn, cos and sin of the flip
//   5 brightness, life fade, depth-of-field fade, haze
//   6 the atlas at the centre of the piece's tile
//   7 nearness to the floor, age, blur squash, phase; for a droplet (shape 3)
//     its body colour (the atlas at the tile's centre, not premultiplied) and
//     its stretch along the travel, 1 + speed stretch + blur length
//   8 the floor shadow: the centre's x, the Gaussian's denominator, the
//     factor that multiplies it (below 0: no shadow); the reach list's radius
// Every value is the composite's own expression of the same inputs, so the
// picture stays the same. The composite keeps working out what NIR could
// fold with its other terms (the normal, the floor shadow, the shapes' own
// colours), which otherwise moved results by a rounding step.
uniform sampler2D atlasTex;
uniform sampler2D s0Tex;
uniform sampler2D s1Tex;
uniform sampler2D s2Tex;
uniform sampler2D s3Tex;
in vec2 uv;
out vec4 fragColor;

const float DCAM = 2.0;
// The list radius of a droplet (shape 3), in frame heights: see dropletReach.
const int DROPLET = 3;
const float DROPLET_BLOB_PEAK = 0.85 * 0.35 / 0.0009;

vec4 atlasAt(vec2 p) { return texture(atlasTex, p / vec2(12.0, 8.0)); }


// A droplet (shape 3) covers a pixel only where the composite's m ends above
// 0.001. Its body 1 - smoothstep(0.85, 1, |q|) is 0 from |q| = 1 on, and |q| >= 1
// wherever the pixel is sz * along or more from the piece (q divides the
// distance by sz, and its travel part also by along >= 1). What is left there is
// the end-of-life blob, 0.85 exp(-1.6 |lf|^2) * 0.35 * endB * (1 - 0.85 endB)
// times factors that are all at most 1, with |lf| >= |dp| / sz: it is at most
// 0.0009 beyond |dp|^2 = sz^2 ln(0.2975 w / 0.0009) / 1.6, w = endB (1 - 0.85 endB).
// The 0.0009 against 0.001 and the 1.01 on the radius cover float rounding.
float dropletReach(float sz, float endB, float along, float persp)
{
	// A grid snap moves the piece's centre by up to a cell: no bound of its own.
	if (mQuant > 0.5)
		return 1e30;
	float blob = sqrt(max(log(DROPLET_BLOB_PEAK * endB * (1.0 - 0.85 * endB)), 0.0) / 1.6);
	// The flutter shifts the piece sideways by at most this much.
	float flutter = abs(mFlutA / max(mFlutW, 0.001)) * persp;
	return abs(sz) * max(along, blob) * 1.01 + flutter;
}

void main()
{
	float lastDt = dt;
	int index = int(gl_FragCoord.x);
	int row = int(gl_FragCoord.y);
	float i = float(index);
	ivec2 texel = ivec2(index, 0);
	vec4 s0 = texelFetch(s0Tex, texel, 0);
	vec4 s1 = texelFetch(s1Tex, texel, 0);
	vec4 s2 = texelFetch(s2Tex, texel, 0);
	vec4 s3 = texelFetch(s3Tex, texel, 0);
	float y = s0.g;
	float life = s1.r;
	float z = s3.r;
	vec2 C = vec2(aspect * 0.5, 0.5);

	float persp = DCAM / max(DCAM + z, 0.35);
	vec2 cp = C + (vec2(s0.r * aspect, y) - C) * persp;
	vec2 vP = vec2(s0.b * aspect, s0.a) * persp;
	float spd = length(vP);
	float sz0 = s2.r * persp;
	float ext = sz0 * (1.0 + mStretch * spd * 8.0) * (1.0 + mExpand) * 1.7 + mFlutA * 0.2 + spd * lastDt * 1.5;

	float age = (1.0 - life) * mLife;
	float ph = s2.g;
	float endB = 1.0 - smoothstep(0.0, 0.5, life);
	float sz = sz0 * (1.0 + mExpand * (1.0 - life)) * (1.0 + 0.35 * endB);
	vec2 flutter = vec2(mFlutA / max(mFlutW, 0.001) * sin(mFlutW * age + ph), 0.0) * persp;
	float blurLen = spd * lastDt * 0.5 / max(sz, 1e-4);

	float angle = s1.b;
	float tilt = s3.b;
	if (mFlutW > 0.0)
	{
		angle += 0.7 * sin(mFlutW * age + ph * 1.3);
		tilt += 0.9 * sin(mFlutW * 0.7 * age + ph);
	}
	float ct = cos(tilt);
	float ca = cos(angle);
	float sa = sin(angle);
	float st = sin(tilt);

	float dof = clamp(abs(z) * 0.35, 0.0, 0.6);
	vec2 tile = vec2(mod(i, 12.0), floor(i / 12.0));

	// Listed where the reach circle or, for a droplet, its shape touches a tile.
	float reach = abs(ext);
	float along = 1.0 + mStretch * spd * 8.0 + blurLen;
	if (mShape == DROPLET)
		reach = min(reach, dropletReach(sz, endB, along, persp));

	// The floor shadow is exp(-d / shadowDen) * shadowK, the same product the
	// composite's shadow formula takes in its own order: alive is 0 or 1 and 0.5
	// only halves (tiny results are flushed to 0 either way).
	float hgt = y - 0.03;
	float alive = life >= 0.001 ? 1.0 : 0.0;
	float shadowK = !(life <= 0.0) && hgt < 0.2 ? exp(-max(hgt, 0.0) * 12.0) * alive * 0.5 : -1.0;
	float shadowDen = max(sz0 * sz0 * 2.0, 1e-6);

	vec4 o;
	if (row == 0)
		o = vec4(cp, ext * ext, sz0);
	else if (row == 1)
		o = vec4(life, y, z, ext);
	else if (row == 2)
		o = vec4(vP / spd, spd, sz);
	else if (row == 3)
		o = vec4(blurLen, 1.0 + blurLen * 0.3, endB, flutter.x);
	else if (row == 4)
		o = vec4(ca, sa, ct, st);
	else if (row == 5)
		o = vec4(0.72 + 0.56 * fract(ph * 3.17), smoothstep(0.0, 0.3, life), 1.0 - dof * 0.35,
		         1.0 - clamp(z * 0.18, 0.0, 0.45));
	else if (row == 6)
		o = atlasAt(tile + 0.5);
	else if (row == 7 && mShape == DROPLET)
	{
		vec4 tint = atlasAt(tile + 0.5);
		o = vec4(tint.a > 0.001 ? tint.rgb / tint.a : vec3(0.6), along);
	}
	else if (row == 7)
		o = vec4(exp(-max(y - 0.03, 0.0) * 10.0), age, 1.0 - 1.0 / (1.0 + blurLen), ph);
	else
		o = vec4(cp.x, shadowDen, shadowK, reach);
	fragColor = o;
}
