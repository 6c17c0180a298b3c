// The body displacement (.ba of tex) low-passed over a nine-tap Vogel disc of
// radius 0.04 picture heights around centre, the centre tap weighted twice;
// aspYX is the picture's height over its width.
vec2 inertiaDisc( sampler2D tex, vec2 centre, float aspYX )
{
	vec2 sum = vec2( 0.0 );
	for ( int k = 0; k < 9; k++ )
	{
		float a = 2.39996 * float( k );
		float r = k == 0 ? 0.0 : 0.04 * sqrt( float( k ) / 8.0 );
		vec2 pos = clamp( centre + vec2( cos( a ) * r * aspYX, sin( a ) * r ), 0.0, 1.0 );
		float w = k == 0 ? 2.0 : 1.0;
		sum += w * texture( tex, pos ).ba;
	}
	return sum / 10.0;
}
