// The person matte at a point of the picture: a 256×256 texture, row 0 at the
// top of the region it was computed for, and 0 outside that region.
uniform sampler2D matte;
uniform vec4 matteRegion;  // x0, y0, x1, y1 in picture coordinates, y up

float fxMatteAt( vec2 picture )
{
	vec2 local = ( picture - matteRegion.xy ) / ( matteRegion.zw - matteRegion.xy );
	if( any( lessThan( local, vec2( 0.0 ) ) ) || any( greaterThan( local, vec2( 1.0 ) ) ) )
		return 0.0;
	return clamp( texture( matte, vec2( local.x, 1.0 - local.y ) ).r, 0.0, 1.0 );
}
