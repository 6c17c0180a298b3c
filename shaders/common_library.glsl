// ============================================================================
// KyxFX common
// Shared vocabulary of every effect program. Colours are premultiplied unless
// a name says "straight"; every division by alpha is guarded at 1e-4.
// ============================================================================

uniform vec2 maxUV;
uniform sampler2D maskField;
uniform vec2 fieldTexel;
uniform float beatClock;
uniform sampler2D motionField;
uniform sampler2D physField;
uniform sampler2D stateTex;
uniform vec2 stateTexel;
uniform float stateDt;
uniform int stateIter;
uniform sampler2D echoTex0;
uniform sampler2D echoTex1;
uniform sampler2D echoTex2;
uniform sampler2D echoTex3;
uniform vec4 echoAge;
uniform int echoCount;
uniform sampler2D preTex;
uniform vec2 preTexel;

#define PI 3.14159265359
#define TAU 6.28318530718

// ---- field and memory access (positions in picture coordinates) ----------

vec4 motionAt( vec2 p ) { return texture( motionField, clamp( p, 0.0, 1.0 ) ); }
vec2 bodyVel( vec2 p ) { return texture( physField, clamp( p, 0.0, 1.0 ) ).rg; }
vec2 inertiaD( vec2 p ) { return texture( physField, clamp( p, 0.0, 1.0 ) ).ba; }

vec4 echoAt( int i, vec2 p )
{
	vec2 q = clamp( p, 0.0, 1.0 );
	if ( i == 0 ) return texture( echoTex0, q );
	if ( i == 1 ) return texture( echoTex1, q );
	if ( i == 2 ) return texture( echoTex2, q );
	return texture( echoTex3, q );
}

vec4 stateAt( vec2 p ) { return texture( stateTex, clamp( p, 0.0, 1.0 ) ); }

// The exact texel under p; per-cell data must not be blended with neighbours.
vec4 stateCell( vec2 p )
{
	ivec2 size = textureSize( stateTex, 0 );
	ivec2 texel = clamp( ivec2( p * vec2( size ) ), ivec2( 0 ), max( size - 1, ivec2( 0 ) ) );
	return texelFetch( stateTex, texel, 0 );
}

vec4 preAt( vec2 p ) { return texture( preTex, clamp( p, 0.0, 1.0 ) ); }

vec4 preCell( vec2 p )
{
	ivec2 size = textureSize( preTex, 0 );
	ivec2 texel = clamp( ivec2( p * vec2( size ) ), ivec2( 0 ), max( size - 1, ivec2( 0 ) ) );
	return texelFetch( preTex, texel, 0 );
}

vec4 field( vec2 p ) { return texture( maskField, clamp( p, 0.0, 1.0 ) ); }

// ---- coordinates -----------------------------------------------------------

float ASPECT() { return resolution.x / max( resolution.y, 1.0 ); }
float PX() { return 1.0 / max( resolution.y, 1.0 ); }
vec2 toP( vec2 uv ) { return vec2( uv.x * ASPECT(), uv.y ); }
vec2 toUV( vec2 P ) { return vec2( P.x / ASPECT(), P.y ); }

mat2 rot2( float a )
{
	float c = cos( a );
	float s = sin( a );
	return mat2( c, s, -s, c );
}

// ---- hashes and noise (arithmetic only) ------------------------------------

float hash11( float p )
{
	p = fract( p * 0.1031 );
	p *= p + 33.33;
	p *= p + p;
	return fract( p );
}

float hash21( vec2 p )
{
	vec3 q = fract( vec3( p.xyx ) * 0.1031 );
	q += dot( q, q.yzx + 33.33 );
	return fract( ( q.x + q.y ) * q.z );
}

vec2 hash22( vec2 p )
{
	vec3 q = fract( vec3( p.xyx ) * vec3( 0.1031, 0.1030, 0.0973 ) );
	q += dot( q, q.yzx + 33.33 );
	return fract( ( q.xx + q.yz ) * q.zy );
}

vec3 hash32( vec2 p )
{
	vec3 q = fract( vec3( p.xyx ) * vec3( 0.1031, 0.1030, 0.0973 ) );
	q += dot( q, q.yxz + 33.33 );
	return fract( ( q.xxy + q.yzz ) * q.zyx );
}

float vnoise( vec2 p )
{
	vec2 i = floor( p );
	vec2 f = fract( p );
	vec2 u = f * f * ( 3.0 - 2.0 * f );
	float a = hash21( i );
	float b = hash21( i + vec2( 1.0, 0.0 ) );
	float c = hash21( i + vec2( 0.0, 1.0 ) );
	float d = hash21( i + vec2( 1.0, 1.0 ) );
	return mix( mix( a, b, u.x ), mix( c, d, u.x ), u.y );
}

// 3D simplex noise, the public Ashima Arts / Gustavson algorithm (MIT licence)
// in its first form: 0.6 kernel radius, scale 42, ((34 x) + 1) x permutation.
vec3 _m289( vec3 x ) { return x - floor( x * ( 1.0 / 289.0 ) ) * 289.0; }
vec4 _m289( vec4 x ) { return x - floor( x * ( 1.0 / 289.0 ) ) * 289.0; }
vec4 _perm( vec4 x ) { return _m289( ( ( x * 34.0 ) + 1.0 ) * x ); }
vec4 _tis( vec4 r ) { return 1.79284291400159 - 0.85373472095314 * r; }

float snoise( vec3 v )
{
	const vec2 C = vec2( 1.0 / 6.0, 1.0 / 3.0 );
	const vec4 D = vec4( 0.0, 0.5, 1.0, 2.0 );

	// First corner
	vec3 i = floor( v + dot( v, C.yyy ) );
	vec3 x0 = v - i + dot( i, C.xxx );

	// Other corners
	vec3 g = step( x0.yzx, x0.xyz );
	vec3 l = 1.0 - g;
	vec3 i1 = min( g.xyz, l.zxy );
	vec3 i2 = max( g.xyz, l.zxy );

	vec3 x1 = x0 - i1 + C.xxx;
	vec3 x2 = x0 - i2 + C.yyy;
	vec3 x3 = x0 - D.yyy;

	// Permutations
	i = _m289( i );
	vec4 p = _perm( _perm( _perm(
	             i.z + vec4( 0.0, i1.z, i2.z, 1.0 ) )
	           + i.y + vec4( 0.0, i1.y, i2.y, 1.0 ) )
	           + i.x + vec4( 0.0, i1.x, i2.x, 1.0 ) );

	// Gradients: 7 x 7 points over a square, mapped onto an octahedron
	float n_ = 0.142857142857;
	vec3 ns = n_ * D.wyz - D.xzx;

	vec4 j = p - 49.0 * floor( p * ns.z * ns.z );

	vec4 x_ = floor( j * ns.z );
	vec4 y_ = floor( j - 7.0 * x_ );

	vec4 x = x_ * ns.x + ns.yyyy;
	vec4 y = y_ * ns.x + ns.yyyy;
	vec4 h = 1.0 - abs( x ) - abs( y );

	vec4 b0 = vec4( x.xy, y.xy );
	vec4 b1 = vec4( x.zw, y.zw );

	vec4 s0 = floor( b0 ) * 2.0 + 1.0;
	vec4 s1 = floor( b1 ) * 2.0 + 1.0;
	vec4 sh = -step( h, vec4( 0.0 ) );

	vec4 a0 = b0.xzyw + s0.xzyw * sh.xxyy;
	vec4 a1 = b1.xzyw + s1.xzyw * sh.zzww;

	vec3 p0 = vec3( a0.xy, h.x );
	vec3 p1 = vec3( a0.zw, h.y );
	vec3 p2 = vec3( a1.xy, h.z );
	vec3 p3 = vec3( a1.zw, h.w );

	// Normalise gradients
	vec4 norm = _tis( vec4( dot( p0, p0 ), dot( p1, p1 ), dot( p2, p2 ), dot( p3, p3 ) ) );
	p0 *= norm.x;
	p1 *= norm.y;
	p2 *= norm.z;
	p3 *= norm.w;

	// Mix the corner contributions
	vec4 m = max( 0.6 - vec4( dot( x0, x0 ), dot( x1, x1 ), dot( x2, x2 ), dot( x3, x3 ) ), 0.0 );
	m = m * m;
	return 42.0 * dot( m * m, vec4( dot( p0, x0 ), dot( p1, x1 ), dot( p2, x2 ), dot( p3, x3 ) ) );
}

// Divided by the sum of the amplitudes, so the result stays inside 0..1.
float fbm2( vec2 p )
{
	float s = 0.0;
	float a = 0.5;
	for ( int k = 0; k < 5; k++ )
	{
		s += a * vnoise( p );
		p = rot2( 0.5 ) * p * 2.03 + 11.7;
		a *= 0.5;
	}
	return s / 0.96875;
}

float fbm3( vec3 p )
{
	float s = 0.0;
	float a = 0.5;
	for ( int k = 0; k < 4; k++ )
	{
		s += a * snoise( p );
		p = p * 2.02 + vec3( 5.1, 1.7, 9.3 );
		a *= 0.5;
	}
	return 0.5 + 0.5 * s / 0.9375;
}

// ---- colour and input --------------------------------------------------------

float luma( vec3 c ) { return dot( c, vec3( 0.299, 0.587, 0.114 ) ); }

vec4 srcPM( vec2 p ) { return texture( inputTexture, clamp( p, 0.0, 1.0 ) * maxUV ); }

vec3 srcRGB( vec2 p )
{
	vec4 c = srcPM( p );
	return c.a > 1e-4 ? c.rgb / c.a : vec3( 0.0 );
}

// The crisp person mask; the mask pass applies the same rule at field size.
float maskAt( vec2 p )
{
	vec4 c = srcPM( p );
	if ( Scope < 0.5 )
		return 1.0;
	int m = int( Mask_Source + 0.5 );
	if ( m == 1 )
	{
		vec3 s = c.a > 1e-4 ? c.rgb / c.a : vec3( 0.0 );
		float key = smoothstep( Luma_Key - 0.04, Luma_Key + 0.04, luma( s ) );
		return key * ( c.a >= 1e-4 ? 1.0 : 0.0 );
	}
	if ( m == 2 )
		return 1.0;
	return c.a;
}

vec2 fieldGrad( vec2 p, int ch )
{
	vec2 e = 1.5 * fieldTexel;
	int k = clamp( ch, 0, 3 );
	float gx = field( p + vec2( e.x, 0.0 ) )[k] - field( p - vec2( e.x, 0.0 ) )[k];
	float gy = field( p + vec2( 0.0, e.y ) )[k] - field( p - vec2( 0.0, e.y ) )[k];
	return vec2( gx / ( 2.0 * e.x ), gy / ( 2.0 * e.y ) );
}

vec3 grad4( float t, vec3 a, vec3 b, vec3 c, vec3 d )
{
	float u = clamp( t, 0.0, 1.0 ) * 3.0;
	if ( u < 1.0 ) return mix( a, b, u );
	if ( u < 2.0 ) return mix( b, c, u - 1.0 );
	return mix( c, d, u - 2.0 );
}

vec3 hex( int h )
{
	return vec3( float( ( h >> 16 ) & 255 ), float( ( h >> 8 ) & 255 ), float( h & 255 ) ) / 255.0;
}

// ---- premultiplied compositing and output ----------------------------------

vec4 outPM( vec3 c, float a )
{
	float k = clamp( a, 0.0, 1.0 );
	return vec4( clamp( c, 0.0, 1.0 ) * k, k );
}

// Last line of defence: a numerical fault shows as a transparent pixel, and
// over-bright premultiplied colour would fringe in the host's compositing.
vec4 safePM( vec4 c )
{
	if ( any( isnan( c ) ) || any( isinf( c ) ) )
		return vec4( 0.0 );
	vec4 r = clamp( c, 0.0, 1.0 );
	r.rgb = min( r.rgb, vec3( r.a ) );
	return r;
}

vec4 over( vec4 top, vec4 under ) { return top + under * ( 1.0 - top.a ); }

// ---- 3D relighting of a result ----------------------------------------------

// The blurred mask is read as an inflated height field; differences are taken
// four field texels apart and deliberately left undivided.
vec3 vol3D( vec3 col, vec2 uv, float amt )
{
	if ( amt <= 0.001 )
		return col;
	vec2 e = 2.0 * fieldTexel;
	vec4 F = field( uv );
	vec4 Fx1 = field( uv + vec2( e.x, 0.0 ) );
	vec4 Fx0 = field( uv - vec2( e.x, 0.0 ) );
	vec4 Fy1 = field( uv + vec2( 0.0, e.y ) );
	vec4 Fy0 = field( uv - vec2( 0.0, e.y ) );
	vec2 hw = vec2( 0.65, 0.35 );
	vec2 gB = vec2( dot( Fx1.bg, hw ) - dot( Fx0.bg, hw ), dot( Fy1.bg, hw ) - dot( Fy0.bg, hw ) );
	vec2 gL = vec2( Fx1.a - Fx0.a, Fy1.a - Fy0.a ) * ( F.r >= 0.2 ? 1.0 : 0.0 );
	vec2 gM = vec2( Fx1.r - Fx0.r, Fy1.r - Fy0.r );

	vec3 N = normalize( vec3( -( 7.0 * gB + 1.2 * gM + 1.8 * gL ), 1.0 ) );
	vec3 Ld = normalize( vec3( -0.45, 0.55, 0.7 ) );
	vec3 H = normalize( Ld + vec3( 0.0, 0.0, 1.0 ) );
	// Normalised so that a flat surface keeps its colour exactly.
	float flatD = 0.3 + Ld.z;
	float flatS = pow( H.z, 40.0 );
	float dif = ( 0.3 + clamp( dot( N, Ld ), 0.0, 1.0 ) ) / flatD;
	float rim = pow( 1.0 - clamp( N.z, 0.0, 1.0 ), 1.6 );
	float spc = max( pow( clamp( dot( N, H ), 0.0, 1.0 ), 40.0 ) - flatS, 0.0 );
	float ao = F.b > 0.98 ? 1.0 : 0.55 + 0.45 * smoothstep( 0.0, 0.6, F.b );
	vec3 lit = col * dif * ao + ( 0.6 * col + 0.4 ) * rim * 0.7 + spc * 0.55;
	return mix( col, lit, amt * smoothstep( 0.02, 0.25, F.r + 0.5 * F.g ) );
}

vec4 vol3DPM( vec4 pm, vec2 uv, float amt )
{
	vec3 c = pm.a > 1e-4 ? pm.rgb / pm.a : vec3( 0.0 );
	return vec4( vol3D( c, uv, amt ) * pm.a, pm.a );
}

// end common

// ---- physics in P space ----------------------------------------------------

vec2 bodyVelP( vec2 p )
{
	vec2 v = bodyVel( p ) * 1.6;
	return vec2( v.x * ASPECT(), v.y );
}

vec2 inertiaP( vec2 p )
{
	vec2 d = inertiaD( p );
	return vec2( d.x * ASPECT(), d.y ) * Inertia;
}

// ---- 2D to 3D ----------------------------------------------------------------

// A lit tube along a contour of the large-blur mask, slightly inside the body.
vec4 rimTube3( vec2 uv, float width, vec3 c0, vec3 c1, vec3 hi, float gloss, float inset, float lumpy )
{
	if ( width <= 0.001 )
		return vec4( 0.0 );
	float hw = 0.05 + 0.14 * width;
	float cb = 0.5 + 0.2 * inset;
	vec2 pp = uv * vec2( ASPECT(), 1.0 );
	float nz = ( fbm2( 7.0 * pp + vec2( 0.0, 0.1 * time ) ) - 0.5 ) * lumpy * 1.2;
	float b = field( uv ).b;
	float w = 1.0 - abs( b - cb ) / hw + nz;
	if ( w <= 0.0 )
		return vec4( 0.0 );
	vec2 e = 1.5 * fieldTexel;
	float wx = abs( field( uv + vec2( e.x, 0.0 ) ).b - cb ) - abs( field( uv - vec2( e.x, 0.0 ) ).b - cb );
	float wy = abs( field( uv + vec2( 0.0, e.y ) ).b - cb ) - abs( field( uv - vec2( 0.0, e.y ) ).b - cb );
	float prof = sqrt( clamp( w, 0.0, 1.0 ) );
	vec3 N = normalize( vec3( vec2( wx, wy ) / hw * 5.0 / max( prof, 0.2 ) + 0.6 * vec2( nz ), 1.0 ) );
	vec3 Ld = normalize( vec3( -0.4, 0.6, 0.7 ) );
	float df = max( dot( N, Ld ), 0.0 );
	float sp = pow( max( dot( reflect( -Ld, N ), vec3( 0.0, 0.0, 1.0 ) ), 0.0 ), 20.0 + 60.0 * gloss );
	float fr = ( 1.0 - N.z ) * ( 1.0 - N.z );
	vec3 colour = mix( c0, c1, df ) * ( 0.45 + 0.7 * df ) + hi * sp * ( 0.4 + gloss ) + c1 * fr * 0.35;
	float al = smoothstep( 0.0, 0.15, w );
	return vec4( colour * al, al );
}

vec4 make3DPM( vec4 fx, vec2 uv, float relief, float edge, float shadow )
{
	vec2 e = 2.0 * fieldTexel;
	vec4 F = field( uv );
	vec4 Fx1 = field( uv + vec2( e.x, 0.0 ) );
	vec4 Fx0 = field( uv - vec2( e.x, 0.0 ) );
	vec4 Fy1 = field( uv + vec2( 0.0, e.y ) );
	vec4 Fy0 = field( uv - vec2( 0.0, e.y ) );
	vec2 hw = vec2( 0.65, 0.35 );
	vec2 gB = vec2( dot( Fx1.bg, hw ) - dot( Fx0.bg, hw ), dot( Fy1.bg, hw ) - dot( Fy0.bg, hw ) );
	vec2 gL = vec2( Fx1.a - Fx0.a, Fy1.a - Fy0.a ) * ( F.r >= 0.2 ? 1.0 : 0.0 );
	vec3 N = normalize( vec3( -( 7.5 * gB + 2.2 * gL ) * relief, 1.0 ) );

	vec3 c = fx.a > 1e-4 ? fx.rgb / fx.a : vec3( 0.0 );
	float cm = max( c.r, max( c.g, c.b ) );
	vec3 hueC = cm > 1e-3 ? c / cm : vec3( 1.0 );

	// The key light swings with the body, so reflections slide as on a turning object.
	vec2 bv = bodyVel( uv ) * 1.6;
	vec3 V = vec3( 0.0, 0.0, 1.0 );
	vec3 Lk = normalize( vec3( -0.45 - 0.5 * bv.x, 0.62 - 0.5 * bv.y, 0.62 ) );
	vec3 Lr = normalize( vec3( 0.75, 0.25, -0.35 ) );
	vec3 Lf = normalize( vec3( 0.5, -0.3, 0.8 ) );

	float dk = max( dot( N, Lk ), 0.0 );
	float df = max( dot( N, Lf ), 0.0 );
	float wrapR = clamp( ( dot( N, Lr ) + 0.55 ) / 1.55, 0.0, 1.0 );
	float fres = pow( 1.0 - max( N.z, 0.0 ), 2.5 );
	vec3 Hk = normalize( Lk + V );
	float coat = pow( max( dot( N, Hk ), 0.0 ), 110.0 );
	float broad = pow( max( dot( N, Hk ), 0.0 ), 14.0 );
	float ao = mix( 0.55, 1.0, smoothstep( 0.45, 0.92, F.b ) );

	vec3 lit = c * ( vec3( 1.0, 0.96, 0.9 ) * dk + vec3( 0.75, 0.85, 1.0 ) * 0.28 * df + 0.4 ) * ao
	         + vec3( 1.0, 0.97, 0.92 ) * ( 0.95 * coat + 0.18 * broad )
	         + mix( vec3( 0.65, 0.8, 1.0 ), hueC, 0.65 ) * fres * wrapR * 0.9;
	lit = 1.0 - exp( -1.7 * lit );
	vec3 grey = vec3( dot( lit, vec3( 0.299, 0.587, 0.114 ) ) );
	lit = mix( grey, lit, 1.18 );
	vec4 r = vec4( mix( c, lit, clamp( 1.1 * relief, 0.0, 1.0 ) ) * fx.a, fx.a );

	vec2 g = fieldGrad( uv, 2 );
	vec2 inw = length( g ) > 1e-3 ? normalize( g ) * 0.015 : vec2( 0.0 );
	vec4 s4 = srcPM( uv + inw );
	vec3 tint = fx.a > 0.25 ? c : ( s4.a > 1e-3 ? s4.rgb / s4.a : vec3( 0.6 ) );
	vec4 rim = rimTube3( uv, edge, 0.3 * tint, 1.15 * tint + 0.05, vec3( 1.0 ), 0.9, 0.35, 0.55 );
	vec4 res = over( rim, r );

	// Drop and contact shadow to the lower right, so the figure floats off the background.
	float sh = 0.55 * smoothstep( 0.05, 0.55, field( uv - vec2( 0.02, -0.032 ) ).b )
	         + 0.35 * smoothstep( 0.3, 0.6, field( uv - vec2( 0.004, -0.006 ) ).b );
	return over( res, vec4( 0.0, 0.0, 0.0, clamp( sh * shadow, 0.0, 0.9 ) * ( 1.0 - res.a ) ) );
}

// ---- overlays ----------------------------------------------------------------

// Straight colour with coverage, so soft overlay edges stay right over
// transparent parts of the result.
void hudOver( inout vec3 col, inout float alpha, vec4 hud )
{
	float na = hud.a + alpha * ( 1.0 - hud.a );
	if ( na > 1e-4 )
		col = ( hud.rgb + col * alpha * ( 1.0 - hud.a ) ) / na;
	alpha = na;
}

// ---- brand kit ---------------------------------------------------------------

uniform sampler2D brandTex;
uniform vec4 brandRow;
uniform int brandLines;
uniform sampler2D brandLogo;
uniform vec4 brandLogoInfo;
uniform vec4 brandLogoPos;

vec4 brandScreen( vec4 c, vec2 uv ) { return c; }
