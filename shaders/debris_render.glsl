#version 410 core
// Debris composite: every pixel gathers the floor contact shadow over the
// pieces its tile's shadow list names, then visits the pieces its reach list
// names (all 96 without lists; a cheap reach test skips the far ones), builds a
// layer in front of the performer and one behind, adds the glow of emissive pieces and the shadow, and
// writes the finished premultiplied frame. Compiled once per piece shape
// (FX_DEBRIS_SHAPE, a row's mShape), so a pixel runs only the shading of the
// material's shape. The frame's values come in the DebrisFrame block.
uniform sampler2D fxTex;
uniform sampler2D atlasTex;
const int SHAPE = FX_DEBRIS_SHAPE;
// Only the code of the program's own shape is compiled in.
#define SHAPE_IS(k) (SHAPE == k)
#define SHAPE_IS_NOT(k) (SHAPE != k)
uniform sampler2D reachTex;   // per 16 × 16 tile: the pieces that can reach it
uniform sampler2D shadowTex;  // per 16 × 16 tile: the pieces whose floor shadow can fall in it
uniform sampler2D pieceTex;  // the piece table: per piece, what does not depend on the pixel
in vec2 uv;
out vec4 fragColor;

// The performer's plane, in frame heights from the camera.
const float DCAM = 2.0;
// Key light, deliberately not normalised.
const vec3 LK = vec3(-0.4472, 0.6202, 0.6202);
const vec3 VIEW = vec3(0.0, 0.0, 1.0);

float h21(vec2 p)
{
	p = fract(p * vec2(123.34, 456.21));
	p += dot(p, p + 45.32);
	return fract(p.x * p.y);
}

vec3 unpm(vec4 c, vec3 d) { return c.a > 0.001 ? c.rgb / c.a : d; }

// Defined at the origin so every driver gives the same answer there.
float satan(float y, float x) { return abs(x) + abs(y) < 1e-20 ? 0.0 : atan(y, x); }

// p in tile units: tile (column, row) plus 0..1 inside it.
vec4 atlasAt(vec2 p) { return texture(atlasTex, p / vec2(12.0, 8.0)); }

vec4 over(vec4 top, vec4 below) { return top + below * (1.0 - top.a); }

// The lowest listed piece, taken off the list: lowest word and bit first.
int takeFirst(inout uvec4 pieces)
{
	int word = pieces.x != 0u ? 0 : (pieces.y != 0u ? 1 : (pieces.z != 0u ? 2 : 3));
	uint bits = pieces[word];
	pieces[word] = bits & (bits - 1u);
	return word * 24 + findLSB(bits);
}

void main()
{
	// The step the pieces moved in this frame: the block's dt.
	float lastDt = dt;
	vec4 f = texture(fxTex, uv);
	vec2 P = vec2(uv.x * aspect, uv.y);

	vec4 front = vec4(0.0);
	vec4 back = vec4(0.0);
	vec3 glowF = vec3(0.0);
	vec3 glowB = vec3(0.0);
	float floorShadow = 0.0;
	bool shiny = SHAPE_IS(1) || SHAPE_IS(3) || SHAPE_IS(8);

	// Light bounced from the surroundings; the same for every piece of this pixel.
	vec4 envS = texture(fxTex, uv + vec2(0.05 / aspect, 0.0)) + texture(fxTex, uv - vec2(0.05 / aspect, 0.0))
	          + texture(fxTex, uv + vec2(0.0, 0.05)) + texture(fxTex, uv - vec2(0.0, 0.05));
	vec3 env = unpm(envS * 0.25, vec3(0.0)) * min(envS.a * 0.25 + 0.15, 1.0);
	bool nearFloorRow = uv.y < 0.08;
	// Light bounced up from the floor below this pixel, before each piece's nearness to it.
	vec3 floorLight = unpm(texture(fxTex, vec2(uv.x, 0.04)), env) * 0.25;

	const float ALL_PIECES = 16777215.0;  // 24 bits a channel
	vec4 reach = vec4(ALL_PIECES);
	vec4 casting = vec4(ALL_PIECES);
	if (useReach > 0.5)
	{
		ivec2 tileAt = ivec2(floor(uv * viewSize / 16.0));
		reach = texelFetch(reachTex, tileAt, 0);
		casting = texelFetch(shadowTex, tileAt, 0);
	}

	// The contact shadow reaches beyond the piece: the largest over the pieces
	// of its own list, gathered apart from the shading (a maximum does not
	// depend on the order). Row 8 of the table: the centre's x, the Gaussian's
	// denominator and the factor after it, below 0 for a piece that casts none.
	uvec4 casters = nearFloorRow ? uvec4(casting) : uvec4(0u);
	while (casters != uvec4(0u))
	{
		vec4 t8 = texelFetch(pieceTex, ivec2(takeFirst(casters), 8), 0);
		if (t8.z >= 0.0)
		{
			vec2 sp = vec2(P.x - t8.x, (P.y - 0.03) * 5.0);
			floorShadow = max(floorShadow, exp(-dot(sp, sp) / t8.y) * t8.z);
		}
	}

	// Read once here: a block member read inside the loop is read again each time round.
	bool quantise = mQuant > 0.5;
	// The listed pieces in index order, each over the ones before it.
	uvec4 pieces = uvec4(reach);
	while (pieces != uvec4(0u))
	{
		int index = takeFirst(pieces);
		float i = float(index);
		vec4 t1 = texelFetch(pieceTex, ivec2(index, 1), 0);
		float life = t1.x;
		// A dead piece adds no coverage: skip it before its other rows are fetched.
		if (life <= 0.0)
			continue;
		vec4 t0 = texelFetch(pieceTex, ivec2(index, 0), 0);
		float z = t1.z;
		vec2 cp = t0.xy;
		vec2 dp0 = P - cp;

		// t0.z: the reach circle's radius squared.
		if (dot(dp0, dp0) > t0.z)
			continue;

		vec4 t2 = texelFetch(pieceTex, ivec2(index, 2), 0);
		vec4 t3 = texelFetch(pieceTex, ivec2(index, 3), 0);
		vec4 t4 = texelFetch(pieceTex, ivec2(index, 4), 0);
		vec4 t5 = texelFetch(pieceTex, ivec2(index, 5), 0);
		vec4 t7 = texelFetch(pieceTex, ivec2(index, 7), 0);
		// The atlas at the centre of the piece's tile, for the shapes of one
		// colour; a droplet finds its own colour in row 7 instead.
		vec4 tint = texelFetch(pieceTex, ivec2(index, 6), 0);
		// The travel direction (no number when the piece stands still) and speed.
		vec2 travel = t2.xy;
		float spd = t2.z;
		float sz = t2.w;
		float blurLen = t3.x;
		float age = t7.y;
		float endB = t3.z;
		float ph = t7.w;

		vec2 dp = dp0 - vec2(t3.w, 0.0);

		// One frame of shutter: stretch the piece along its travel by 1 + blurLen.
		if (spd > 1e-4 && SHAPE_IS_NOT(3) && SHAPE_IS_NOT(6))
		{
			vec2 e = travel;
			dp -= e * dot(dp, e) * t7.z;
		}

		if (quantise)
		{
			float q = max(sz, 0.004);
			dp = P - (floor(cp / q) + 0.5) * q;
		}

		float ca = t4.x;
		float sa = t4.y;
		float ct = t4.z;
		float st = t4.w;
		// Foreshortening of the 3D flip; leaves stay mostly face-on.
		float fore = max(abs(ct), SHAPE_IS(2) ? 0.38 : 0.2);
		vec2 l = vec2(ca * dp.x + sa * dp.y, -sa * dp.x + ca * dp.y) / sz;
		vec2 lf = vec2(l.x / fore, l.y);

		vec3 n = normalize(vec3(ca * st, sa * st, ct));
		float dif = abs(dot(n, LK));
		float backside = ct < 0.0 ? 0.62 : 1.0;

		vec2 tile = vec2(mod(i, 12.0), floor(i / 12.0));
		vec2 tuv = clamp(lf * 0.5 + 0.5, 0.02, 0.98);
		float m = 0.0;
		float emissive = 0.0;
		float thick = 0.0;
		vec4 c = vec4(0.0);

		if (SHAPE_IS(0))
		{
			// Irregular chip.
			float th = satan(lf.y, lf.x);
			float rr = 0.72 + 0.14 * sin(3.0 * th + ph) + 0.08 * sin(5.0 * th + 1.7 * ph);
			float r = length(lf);
			m = 1.0 - smoothstep(rr - 0.06, rr, r);
			thick = smoothstep(rr - 0.12 - (1.0 - fore) * 0.25, rr - 0.04, r) * 0.35;
			c = atlasAt(tile + tuv);
		}
		else if (SHAPE_IS(1))
		{
			// Cut facet with 3 to 5 sides; the polished edge catches light.
			float nn = 3.0 + floor(fract(ph * 0.37) * 3.0);
			float th = satan(lf.y, lf.x) + ph;
			float rp = cos(3.14159 / nn) / cos(mod(th, 6.28318 / nn) - 3.14159 / nn);
			float r = length(lf);
			m = 1.0 - smoothstep(0.82 * rp - 0.03, 0.82 * rp, r);
			thick = smoothstep(0.82 * rp - 0.1 - (1.0 - fore) * 0.35, 0.82 * rp - 0.02, r);
			c = atlasAt(tile + tuv);
			c.rgb += 0.3 * thick * c.a;
		}
		else if (SHAPE_IS(2))
		{
			// Leaf with a midrib.
			float w = 0.42 * pow(max(1.0 - lf.y * lf.y, 0.0), 0.7);
			m = (1.0 - smoothstep(w - 0.05, w, abs(lf.x))) * (abs(lf.y) <= 1.0 ? 1.0 : 0.0);
			thick = smoothstep(w - 0.1, w - 0.02, abs(lf.x)) * 0.25;
			c = atlasAt(tile + tuv);
			c.rgb *= 0.85 + 0.3 * smoothstep(-0.4, 0.4, lf.x);
			c.rgb += vec3(0.12, 0.14, 0.05) * exp(-lf.x * lf.x * 90.0) * c.a;
		}
		else if (SHAPE_IS(3))
		{
			// Clear droplet: body colour inside, a rim reflecting the room, a sharp highlight.
			vec2 e = spd > 1e-4 ? travel : vec2(0.0, -1.0);
			vec2 q = vec2(dot(dp, e), e.x * dp.y - e.y * dp.x) / sz;
			// Row 7 of a droplet: its body colour and its stretch along the travel.
			q.x /= t7.w;
			m = 1.0 - smoothstep(0.85, 1.0, length(q));
			vec3 body = t7.rgb;
			vec3 nd = vec3(q * 0.9, sqrt(max(1.0 - dot(q, q) * 0.81, 0.0)));
			float rim = 1.0 - nd.z;
			float fr = rim * rim * rim;
			vec3 col = mix(body * 1.05 + 0.08, env + body * 0.6 + 0.25, fr);
			col += vec3(1.6) * pow(max(dot(reflect(-LK, nd), VIEW), 0.0), 50.0);
			c = vec4(col, 0.85 + 0.15 * fr);
			n = nd;
			dif = 1.0;
			backside = 1.0;
		}
		else if (SHAPE_IS(4))
		{
			// Gas puff: three soft lobes rolling around each other.
			float rot = age * (0.6 + 0.4 * fract(ph));
			vec2 o1 = vec2(cos(ph + rot), sin(ph + rot)) * 0.45;
			vec2 o2 = vec2(cos(1.7 * ph - rot), sin(1.7 * ph - rot)) * 0.4;
			vec2 d1 = l - o1;
			vec2 d2 = l - o2;
			m = (exp(-dot(l, l) * 2.2) + 0.7 * exp(-dot(d1, d1) * 3.0) + 0.6 * exp(-dot(d2, d2) * 3.5)) * 0.32;
			c = vec4(unpm(atlasAt(tile + clamp(l * 0.15 + 0.5, 0.02, 0.98)), vec3(0.5)), 1.0);
			emissive = mAdditive;
		}
		else if (SHAPE_IS(5))
		{
			// Twinkling light: a glow with a four-pointed star.
			float tw = 0.55 + 0.45 * sin(ptime * (14.0 + 10.0 * fract(ph)) + ph * 5.0);
			float star = exp(-abs(l.x) * 22.0) * exp(-l.y * l.y * 1.5) + exp(-abs(l.y) * 22.0) * exp(-l.x * l.x * 1.5);
			m = (exp(-dot(l, l) * 14.0) + star * 0.5) * mix(1.0, tw, mTwinkle);
			c = vec4(mix(unpm(tint, vec3(1.0)), vec3(1.0), 0.35) * 1.6, 1.0);
			emissive = 1.0;
		}
		else if (SHAPE_IS(6))
		{
			// Spark streak: a bright head and a tail behind it, white-hot cooling to orange-red.
			vec2 e = spd > 1e-4 ? travel : vec2(0.0, 1.0);
			vec2 q = vec2(dot(dp, e), e.x * dp.y - e.y * dp.x) / sz;
			float len = 1.0 + mStretch * spd * 14.0 + blurLen;
			float along = clamp(q.x / len, -1.0, 0.3);
			m = exp(-q.y * q.y * 6.0) * smoothstep(-1.0, -0.2, along) * (1.0 - smoothstep(0.0, 0.3, q.x / len));
			m *= mix(1.0, 0.7 + 0.3 * sin(ptime * 30.0 + ph * 7.0), mTwinkle);
			float cool = smoothstep(0.0, 1.0, age / max(mLife, 0.001));
			vec3 hot = mix(unpm(tint, vec3(1.0, 0.7, 0.3)), vec3(1.0, 0.95, 0.8), 0.4) * 1.8;
			c = vec4(mix(hot, vec3(1.0, 0.35, 0.08), cool * 0.6), 1.0);
			emissive = 1.0;
		}
		else if (SHAPE_IS(7))
		{
			// Round grain.
			m = 1.0 - smoothstep(0.7, 1.0, length(l));
			c = vec4(unpm(tint, vec3(0.7)) * (0.8 + 0.4 * h21(vec2(i, 3.0))), 1.0);
		}
		else if (SHAPE_IS(8))
		{
			// Digital block, blinking out in about 18% of the 1/15 s slots.
			if (h21(vec2(i, floor(ptime * 15.0))) < 0.18)
				continue;
			vec2 lq = dp / sz;
			float box = max(abs(lq.x), abs(lq.y));
			m = box <= 0.7 ? 1.0 : 0.0;
			thick = box >= 0.55 ? 0.4 : 0.0;
			c = atlasAt(tile + clamp(lq * 0.5 + 0.5, 0.02, 0.98));
		}

		// Lit like a flat object in the room; the droplet and glowing pieces carry their own light.
		if (SHAPE_IS_NOT(3) && emissive < 0.5)
		{
			vec3 alb = unpm(c, vec3(0.5));
			float nearFloor = t7.x;
			vec3 floorBounce = floorLight * nearFloor;
			vec3 col = alb * (0.34 + 0.8 * dif) * backside + env * alb * 0.45 + floorBounce * alb;
			col = mix(col, col * 0.55, thick);
			if (shiny)
				col += vec3(0.8) * pow(max(dot(reflect(-LK, n), VIEW), 0.0), 40.0);
			c = vec4(min(col, vec3(1.0)) * c.a, c.a);
		}

		c.rgb *= t5.x;

		if (SHAPE_IS(4))
		{
			// A gas keeps its mass as it spreads.
			float grow = 1.0 + mExpand * (1.0 - life);
			m /= grow * grow;
		}
		else if (SHAPE_IS(5))
		{
			m += 0.18 / (1.0 + dot(l, l) * 10.0);
		}

		// End of life: the edges melt into a soft blob that fades away.
		float blob = exp(-dot(lf, lf) * 1.6) * 0.85;
		m = mix(m, min(m, blob) + blob * 0.35, endB) * (1.0 - 0.85 * endB);

		// Depth of field and haze.
		m *= t5.z;
		if (z > 0.0)
			c.rgb *= t5.w;

		m *= t5.y;
		m /= t3.y;
		if (m <= 0.001)
			continue;

		// Flying towards the camera puts a piece in front of the performer.
		bool inFront = z < -0.05;
		if (emissive > 0.0)
		{
			if (inFront)
				glowF += c.rgb * m * emissive;
			else
				glowB += c.rgb * m * emissive;
			c *= 1.0 - emissive;
		}
		c *= m;
		if (inFront)
			front = over(c, front);
		else
			back = over(c, back);
	}

	vec4 gB = vec4(glowB, clamp(max(glowB.r, max(glowB.g, glowB.b)), 0.0, 1.0));
	vec4 gF = vec4(glowF, clamp(max(glowF.r, max(glowF.g, glowF.b)), 0.0, 1.0));
	vec4 behind = over(back, gB);
	behind = behind + vec4(0.0, 0.0, 0.0, floorShadow) * (1.0 - behind.a);
	vec4 res = over(f, behind);
	vec4 infront = over(front, gF);
	vec4 o = over(infront, res);

	o.a = clamp(o.a, 0.0, 1.0);
	fragColor = vec4(clamp(o.rgb, vec3(0.0), vec3(o.a)), o.a);
}
