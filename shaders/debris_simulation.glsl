#version 410 core
// Debris simulation. Drawn into a 96 x 1 target once per state plane: every
// pass computes the whole update of piece i = window x from the current
// copies and keeps only the plane chosen by `stage`, so the four passes agree
// on one new state without any read-back.
uniform sampler2D fxTex;
uniform sampler2D s0Tex;
uniform sampler2D s1Tex;
uniform sampler2D s2Tex;
uniform sampler2D s3Tex;
uniform sampler2D physTex;
uniform sampler2D fieldTex;
uniform sampler2D motionTex;
uniform float stage;
in vec2 uv;
out vec4 fragColor;

float h21(vec2 p)
{
	p = fract(p * vec2(123.34, 456.21));
	p += dot(p, p + 45.32);
	return fract(p.x * p.y);
}

float h(float a, float b) { return h21(vec2(a, b)); }

// Central differences of the wide blur; it rises into the body, so the
// outward normal is the negated gradient.
vec2 wideBlurGradient(vec2 p)
{
	const float e = 0.004;
	return vec2(texture(fieldTex, p + vec2(e, 0.0)).b - texture(fieldTex, p - vec2(e, 0.0)).b,
	            texture(fieldTex, p + vec2(0.0, e)).b - texture(fieldTex, p - vec2(0.0, e)).b);
}

struct Piece
{
	vec2 pos;
	vec2 vel;
	float life;
	float grav;
	float angle;
	float spin;
	float size;
	float phase;
	float spawned;
	float lifeS;
	float z;
	float vz;
	float tilt;
	float tiltSpeed;
};

void liveUpdate(inout Piece p, float i)
{
	float sizeMid = (mSizeMin + mSizeMax) * 0.5;
	// Bigger pieces keep a longer time constant, so they reach a higher terminal speed.
	float tau = mTau * clamp(p.size / max(sizeMid, 1e-4), 0.35, 2.8);
	float k = exp(-dt / tau);
	vec2 gv = vec2(0.0, -p.grav * tau);
	vec2 u = p.vel;
	p.vel = gv + (u - gv) * k;
	p.vel += vec2(h(i, seed) - 0.5, h(seed, i + 5.0) - 0.5) * mTurb * vec2(1.0 / aspect, 1.0) * sqrt(dt) * 4.0;
	// Exact integral of the drag motion from u; this frame's kick moves it from the next frame on.
	p.pos += gv * dt + (u - gv) * tau * (1.0 - k);

	float age = (1.0 - p.life) * mLife;

	// The body only pushes pieces that have had time to leave it and are still at its depth.
	if (mCollide > 0.0 && age > 0.08 && abs(p.z) < 0.28)
	{
		vec4 fc = texture(fieldTex, p.pos);
		if (fc.r > 0.5)
		{
			vec2 gn = wideBlurGradient(p.pos);
			vec2 gP = vec2(gn.x / aspect, gn.y);
			float gLen = length(gP);
			if (gLen > 1e-6)
			{
				vec2 n = -gP / gLen;
				vec2 vP = vec2(p.vel.x * aspect, p.vel.y);
				vec2 bP = texture(physTex, p.pos).rg * 1.6;
				bP.x *= aspect;
				vec2 vr = vP - bP;
				float vn = dot(vr, n);
				if (vn < 0.0)
				{
					vec2 vt = vr - vn * n;
					float r = mRest * mCollide;
					float fr = mFric * mCollide;
					vr = -r * vn * n + vt * (1.0 - fr);
					p.spin += (vt.x * n.y - vt.y * n.x) * 40.0 * fr;
					p.tiltSpeed += abs(vn) * 6.0 * fr;
					vec2 v = bP + vr;
					p.vel = vec2(v.x / aspect, v.y);
				}
				float pen = max((fc.g - 0.5) * 0.03, 0.0) + 0.004;
				p.pos += vec2(n.x / aspect, n.y) * pen * mCollide;
			}
		}
	}

	if (mFloor > 0.5 && mCollide > 0.0 && p.grav > 0.05)
	{
		float fy = 0.03 + p.size * 0.5;
		if (p.pos.y < fy)
		{
			p.pos.y = fy;
			if (p.vel.y < 0.0)
			{
				p.vel.y = -p.vel.y * mRest;
				if (p.vel.y < 0.06)
					p.vel.y = 0.0;
				p.vel.x *= 1.0 - mFric * 0.7;
				p.spin *= 0.4;
				p.tiltSpeed *= 0.3;
			}
			p.vel.x *= exp(-dt * 6.0 * mFric);
			// Settles flat, face up or face down.
			p.tilt = mix(p.tilt, floor(p.tilt / 3.14159 + 0.5) * 3.14159, 0.25);
		}
	}

	if (mCollide > 0.0)
	{
		if (p.pos.x < 0.0 && p.vel.x < 0.0)
		{
			p.pos.x = 0.0;
			p.vel.x = -p.vel.x * mRest;
		}
		if (p.pos.x > 1.0 && p.vel.x > 0.0)
		{
			p.pos.x = 1.0;
			p.vel.x = -p.vel.x * mRest;
		}
	}

	p.vz *= k;
	p.z = clamp(p.z + p.vz * dt, -1.1, 3.0);

	p.angle += p.spin * dt;
	p.spin *= exp(-dt / 1.5);
	p.tilt += p.tiltSpeed * dt;
	p.tiltSpeed *= exp(-dt / 2.0);

	p.life -= dt / (mLife * p.lifeS);

	if (p.pos.x < -0.2 || p.pos.x > 1.2 || p.pos.y < -0.2 || p.pos.y > 1.35)
		p.life = 0.0;
}

void spawnAttempt(inout Piece p, float i)
{
	// A per-frame chance: higher frame rates give more births per second.
	if (h(i, seed) >= min(amount * 0.6 * mSpawn, 0.95))
		return;

	for (int t = 0; t < 24; ++t)
	{
		float ft = float(t);
		vec2 c = vec2(h(i * 1.37 + ft, seed * 1.1), h(ft * 2.11 + i, seed * 1.7 + 3.0));
		vec2 bv = texture(physTex, c).rg * 1.6;
		float spd = length(vec2(bv.x * aspect, bv.y));
		float edge = 1.0 - abs(texture(fieldTex, c).b - 0.5) * 2.0;
		float mot = useMotion > 0.5 ? texture(motionTex, c).r : 1.0;
		// Pieces only break off the silhouette edge, where it moves, and where
		// the effect has drawn something nearly opaque.
		if (edge < 0.35 || mot < 0.3 || texture(fxTex, c).a < 0.6)
			continue;

		vec2 gn = wideBlurGradient(c);
		float gLen = length(gn);
		vec2 nout = gLen > 1e-5 ? -gn / gLen : vec2(0.0);

		bool drip = mDrip > 0.0 && nout.y < -0.55 && spd < 0.15;
		if (spd < 0.15 && !drip)
			continue;
		if (drip && h(i + 3.0, seed * 2.3) > 0.25)
			continue;

		vec4 hh = vec4(h(i, seed + 7.0), h(i + 9.0, seed), h(seed, i * 3.0), h(seed * 0.7, i + 11.0));
		float strong = smoothstep(0.15, 1.2, spd);

		p.pos = c;
		p.z = 0.0;
		p.life = 1.0;
		p.angle = 0.0;
		p.tilt = 0.0;

		if (drip)
		{
			p.vel = vec2(0.0, -0.05);
			p.vz = 0.0;
		}
		else
		{
			p.vel = bv * mInherit * inertia
			      + nout * (mPop * (0.6 + 0.8 * hh.z) * (0.5 + strong)) * vec2(1.0 / aspect, 1.0) * inertia
			      + (hh.xy - 0.5) * vec2(0.14 / aspect, 0.14) * (0.5 + strong);
			// Some fly towards the camera, some away.
			p.vz = (hh.w - 0.5) * 2.0 * (mPop * 1.8 + 0.15) * (0.4 + strong) * inertia;
		}

		// Near-weightless materials drift with a small random fall.
		p.grav = (mG >= 0.0 && mG < 0.5) ? 0.02 + 0.12 * hh.x : mG * (0.8 + 0.4 * hh.x);
		p.spin = (hh.y - 0.5) * 2.0 * mSpin * (0.5 + strong);
		p.tiltSpeed = (hh.z - 0.5) * 2.0 * (mSpin * 1.2 + 0.4) * (0.4 + strong);

		// Violent moves pull the size towards one end of the range; the
		// log-normal spread gives many tiny bits and a few big chunks.
		float sMid = (mSizeMin + mSizeMax) * 0.5;
		float target = mSizeBy >= 0.0 ? mSizeMax : mSizeMin;
		float size = mix(sMid, target, strong * abs(mSizeBy)) * (0.65 + 0.7 * hh.z);
		size *= exp((hh.w - 0.5) * 1.9);
		p.size = clamp(size, mSizeMin * 0.4, mSizeMax * 2.0);

		if (!drip)
		{
			// Light pieces are flung harder, heavy ones lag.
			float massK = clamp(p.size / max(sMid, 1e-4), 0.4, 2.5);
			vec2 base = bv * mInherit * inertia;
			p.vel = (p.vel - base) / sqrt(massK) + base * (0.7 + 0.6 * fract(hh.y * 5.3));
		}

		p.lifeS = 0.6 + 0.8 * fract(hh.x * 7.31 + hh.w);
		p.phase = hh.x * 97.0;
		p.spawned = 1.0;
		return;
	}
}

void main()
{
	int index = int(gl_FragCoord.x);
	float i = float(index);
	ivec2 texel = ivec2(index, 0);
	vec4 s0 = texelFetch(s0Tex, texel, 0);
	vec4 s1 = texelFetch(s1Tex, texel, 0);
	vec4 s2 = texelFetch(s2Tex, texel, 0);
	vec4 s3 = texelFetch(s3Tex, texel, 0);

	Piece p;
	p.pos = s0.rg;
	p.vel = s0.ba;
	p.life = s1.r;
	p.grav = s1.g;
	p.angle = s1.b;
	p.spin = s1.a;
	p.size = s2.r;
	p.phase = s2.g;
	p.spawned = 0.0;
	p.lifeS = s2.a > 0.1 ? s2.a : 1.0;
	p.z = s3.r;
	p.vz = s3.g;
	p.tilt = s3.b;
	p.tiltSpeed = s3.a;

	if (p.life > 0.0)
		liveUpdate(p, i);
	else
		spawnAttempt(p, i);

	vec4 o0 = vec4(p.pos, p.vel);
	vec4 o1 = vec4(max(p.life, 0.0), p.grav, p.angle, p.spin);
	vec4 o2 = vec4(p.size, p.phase, p.spawned, p.lifeS);
	vec4 o3 = vec4(p.z, p.vz, p.tilt, p.tiltSpeed);
	// A piece with any value that is no number is dead, as at a fresh start.
	bool finite = fxAllFinite(o0) && fxAllFinite(o1) && fxAllFinite(o2) && fxAllFinite(o3);
	if (!finite)
		fragColor = vec4(0.0);
	else if (stage < 0.5)
		fragColor = o0;
	else if (stage < 1.5)
		fragColor = o1;
	else if (stage < 2.5)
		fragColor = o2;
	else
		fragColor = o3;
}
