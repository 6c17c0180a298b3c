// ----------------------------------------------------------------------------
// ZRPH helpers
// Shared by the ZRPH effects; not every helper is used by every effect.

// Per-pixel basics: picture coordinate uv, aspect-space position P, pixel
// size tx, premultiplied input s4, its alpha a, straight colour s and luma L.
// One line on purpose: GLSL before 4.20 has no line continuation.
#define SETUP vec2 uv = i_uv / maxUV; vec2 P = toP( uv ); vec2 tx = 1.0 / resolution; vec4 s4 = srcPM( uv ); float a = s4.a; vec3 s = s4.a > 1e-4 ? s4.rgb / s4.a : vec3( 0.0 ); float L = luma( s );

vec3 S( vec2 p ) { return srcRGB( p ); }

float LU( vec2 p ) { return luma( srcRGB( p ) ); }

float tick( float r ) { return floor( time * r ); }

float grain( float amt )
{
	return ( hash21( gl_FragCoord.xy + fract( time * 13.7 ) * 97.0 ) - 0.5 ) * amt;
}

vec3 rgb2hsv( vec3 c )
{
	vec4 K = vec4( 0.0, -1.0 / 3.0, 2.0 / 3.0, -1.0 );
	vec4 p = mix( vec4( c.bg, K.wz ), vec4( c.gb, K.xy ), step( c.b, c.g ) );
	vec4 q = mix( vec4( p.xyw, c.r ), vec4( c.r, p.yzx ), step( p.x, c.r ) );
	float d = q.x - min( q.w, q.y );
	return vec3( abs( q.z + ( q.w - q.y ) / ( 6.0 * d + 1e-10 ) ), d / ( q.x + 1e-10 ), q.x );
}

vec3 hsv2rgb( vec3 c )
{
	vec3 k = abs( fract( c.x + vec3( 0.0, 2.0 / 3.0, 1.0 / 3.0 ) ) * 6.0 - 3.0 );
	return c.z * mix( vec3( 1.0 ), clamp( k - 1.0, 0.0, 1.0 ), c.y );
}

vec3 hueRGB( float h, float sat ) { return hsv2rgb( vec3( fract( h ), sat, 1.0 ) ); }

float contrastF( float v, float c ) { return clamp( ( v - 0.5 ) * ( 1.0 + 2.0 * c ) + 0.5, 0.0, 1.0 ); }

// Sobel edge strength of the luma; r is the sample distance in pixels.
float edgeMag( vec2 uv, float r )
{
	vec2 o = r / resolution;
	float tl = LU( uv + vec2( -o.x, o.y ) );
	float tc = LU( uv + vec2( 0.0, o.y ) );
	float tr = LU( uv + vec2( o.x, o.y ) );
	float ml = LU( uv + vec2( -o.x, 0.0 ) );
	float mr = LU( uv + vec2( o.x, 0.0 ) );
	float bl = LU( uv + vec2( -o.x, -o.y ) );
	float bc = LU( uv + vec2( 0.0, -o.y ) );
	float br = LU( uv + vec2( o.x, -o.y ) );
	float gx = ( tr + 2.0 * mr + br ) - ( tl + 2.0 * ml + bl );
	float gy = ( tl + 2.0 * tc + tr ) - ( bl + 2.0 * bc + br );
	return length( vec2( gx, gy ) );
}

// Ring blur of the straight colour; r is the radius in pixels.
vec3 blurR( vec2 uv, float r )
{
	vec3 sum = 2.0 * S( uv );
	float weight = 2.0;
	for ( int i = 0; i < 8; i++ )
	{
		float ang = float( i ) * 0.785398 + 0.39;
		vec2 d = vec2( cos( ang ), sin( ang ) ) / resolution;
		sum += S( uv + d * r ) + 1.5 * S( uv + 0.5 * d * r );
		weight += 2.5;
	}
	return sum / weight;
}

// Cellular noise: distances to the nearest and second-nearest cell points.
vec2 vor( vec2 q )
{
	vec2 c0 = floor( q );
	float d1 = 9.0;
	float d2 = 9.0;
	for ( int oy = -1; oy <= 1; oy++ )
	{
		for ( int ox = -1; ox <= 1; ox++ )
		{
			vec2 id = c0 + vec2( float( ox ), float( oy ) );
			float d = length( q - id - hash22( id ) );
			if ( d < d1 )
			{
				d2 = d1;
				d1 = d;
			}
			else if ( d < d2 )
			{
				d2 = d;
			}
		}
	}
	return vec2( d1, d2 );
}

// Blends the effect's straight colour and coverage with the untouched input
// by Mix, with optional volume relighting, and guards the output.
vec4 finish( vec3 col, float alpha, vec2 uv )
{
	vec4 o = srcPM( uv );
	vec3 orig = o.a > 1e-4 ? o.rgb / o.a : vec3( 0.0 );
	vec3 c = mix( orig, clamp( vol3D( clamp( col, 0.0, 1.0 ), uv, Volume_3D ), 0.0, 1.0 ), Mix );
	float aa = mix( o.a, clamp( alpha, 0.0, 1.0 ), Mix );
	return safePM( vec4( c * aa, aa ) );
}

// ----------------------------------------------------------------------------
// end ZRPH helpers

void main()
{
	SETUP

	// The orb is a circle in aspect space, so it stays round at any aspect ratio.
	vec2 c = vec2( Orb_X * ASPECT(), Orb_Y );
	vec2 d = ( P - c ) / Radius;
	float rr = length( d );

	vec3 col = s * Outside;
	float al = a * Outside;

	if ( rr < 1.0 )
	{
		float z = sqrt( 1.0 - rr * rr );
		float t = time * Speed;
		vec2 w = vec2( fbm3( vec3( d * 2.0, t * 0.3 ) ), fbm3( vec3( d * 2.0 + 5.0, t * 0.3 ) ) ) - 0.5;

		// Magnified towards the rim, swirled by the liquid.
		vec2 q = c + d * Radius * ( 1.0 - Refraction * 0.55 * ( 1.0 - z ) ) + w * Liquid * 0.12 * Radius;
		vec3 seen = S( toUV( q ) );

		float cau = pow( 1.0 - abs( snoise( vec3( d * 3.0 + w * 2.0, t * 0.5 ) ) ), 6.0 );
		vec3 tint = hueRGB( Hue, 0.7 );
		vec3 ic = mix( seen, tint * ( 0.25 + 1.3 * luma( seen ) ), 0.7 ) + tint * cau * 0.8 * Liquid;

		float fres = pow( 1.0 - z, 3.0 ) * Rim;
		float specular = pow( max( dot( normalize( vec3( d.x, d.y, z ) ), normalize( vec3( -0.4, 0.5, 0.75 ) ) ), 0.0 ), 60.0 );
		vec3 oc = ic * ( 0.75 + 0.25 * z ) + mix( tint, vec3( 1.0 ), 0.5 ) * fres + vec3( specular );

		// Antialiased over the outer 1.5 % of the radius.
		float edgeA = 1.0 - smoothstep( 0.985, 1.0, rr );
		col = mix( col, oc, edgeA );
		al = max( al, edgeA );
	}

	fragColor = finish( col, al, uv );
}
