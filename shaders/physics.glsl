#version 410 core
// Body velocity from optical flow of the mask, and an inertial spring driven by its acceleration.
// One step writes both fields: the physics field (velocity, displacement) and the spring field
// (spring velocity, and the signal the next frame's time derivative is measured against).
uniform sampler2D physTex;
uniform sampler2D physVTex;
uniform sampler2D prepTex;    // per texel: signal gradient (rg) and change since the spring field (b)
uniform sampler2D spreadTex;  // per texel: the mask field's g, the velocity (rg of physTex), the field's a
uniform vec2 fieldTexel;
uniform float dt;
uniform float warm;
uniform float inertia;
in vec2 uv;
layout( location = 0 ) out vec4 physOut;
layout( location = 1 ) out vec4 springOut;

void main()
{
	vec2 e = fieldTexel;
	vec2 size = vec2( textureSize( prepTex, 0 ) );
	ivec2 c = ivec2( gl_FragCoord.xy );
	vec4 S = texelFetch( spreadTex, c, 0 );
	float fieldG = S.r;
	float fieldA = S.a;
	vec4 Pp = texelFetch( physTex, c, 0 );
	vec4 Vp = texelFetch( physVTex, c, 0 );

	// Lucas-Kanade over a weighted 5 x 5 window.
	float sxx = 0.0, sxy = 0.0, syy = 0.0, sxt = 0.0, syt = 0.0;
	for( int j = -2; j <= 2; ++j )
	{
		for( int i = -2; i <= 2; ++i )
		{
			vec2 q = uv + vec2( float( i ), float( j ) ) * e * 1.5;
			vec4 d = texture( prepTex, q );
			// Beyond the outer texel centres a central difference of the clamped signal
			// fades to 0 over one texel, where the filtered prepared gradient stays flat.
			vec2 u = q * size - 0.5;
			vec2 g = d.rg * clamp( min( 1.0 + u, size - u ), 0.0, 1.0 );
			float t = d.b / dt;
			float w = exp( -float( i * i + j * j ) * 0.25 );
			sxx += g.x * g.x * w;
			sxy += g.x * g.y * w;
			syy += g.y * g.y * w;
			sxt += g.x * t * w;
			syt += g.y * t * w;
		}
	}
	float tr = sxx + syy;
	float lambda = 0.02 * tr + 0.001;
	float det = ( sxx + lambda ) * ( syy + lambda ) - sxy * sxy;
	vec2 vn = -vec2( ( syy + lambda ) * sxt - sxy * syt, ( sxx + lambda ) * syt - sxy * sxt ) / max( det, 1e-6 );
	vn = clamp( vn, -4.0, 4.0 );
	// Very slow flow is keying or sensor noise.
	vn *= smoothstep( 0.03, 0.09, length( vn ) );
	float conf = smoothstep( 20.0, 200.0, tr ) * warm;

	// Spread from the neighbours so limbs move as a whole; body texels count more.
	vec2 nbrSum = vec2( 0.0 );
	float nbrWeight = 0.0;
	for( int k = 0; k < 8; ++k )
	{
		float a = 6.2831853 * float( k ) / 8.0;
		vec2 q = uv + vec2( cos( a ), sin( a ) ) * e * 2.5;
		vec4 s = texture( spreadTex, q );
		float m = 0.3 + s.r;
		nbrSum += m * s.gb;
		nbrWeight += m;
	}
	vec2 nbr = nbrSum / nbrWeight;

	float inside = smoothstep( 0.3, 0.7, fieldG );
	float keep = exp( -dt * mix( 4.0, 1.5, inside ) );
	vec2 vel = mix( mix( nbr, Pp.rg, 0.35 ) * keep, vn, 0.6 * conf ) * warm;
	vec2 acc = clamp( ( vel - Pp.rg ) / dt, -6.0, 6.0 );

	// Damped spring, about 1.6 Hz with damping ratio 0.35, semi-implicit Euler.
	const float stiffness = 101.0;
	float damping = 2.0 * 0.35 * sqrt( stiffness );
	vec2 sv = Vp.rg + ( -stiffness * Pp.ba - damping * Vp.rg - 3.0 * inertia * acc ) * dt;
	vec2 D = clamp( Pp.ba + sv * dt, -0.08, 0.08 );

	physOut = fxHalfSafe( vec4( vel, D * warm ), vec4( 0.0 ) );
	springOut = fxHalfSafe( vec4( sv * warm, fieldG, fieldA ), vec4( 0.0, 0.0, fieldG, fieldA ) );
}
