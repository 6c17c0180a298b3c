#version 410 core
// The input premultiplied by the matte, or with FX_MATTE_VIEW the matte as
// opaque grey. The matte covers the region it was computed for and is 0
// outside it. With FX_SAME_SIZE the target is the input's allocated texture
// (the quad's uv spans it whole) and the input is fetched at texel centres;
// else the quad's uv is the picture.
uniform sampler2D inputTexture;
uniform sampler2D matte;  // 256×256, row 0 at the top of the region
uniform vec2 maxUV;
uniform vec4 region;      // x0, y0, x1, y1 in picture coordinates, y up
in vec2 uv;
out vec4 fragColor;

float matteAt( vec2 picture )
{
	vec2 local = ( picture - region.xy ) / ( region.zw - region.xy );
	if( any( lessThan( local, vec2( 0.0 ) ) ) || any( greaterThan( local, vec2( 1.0 ) ) ) )
		return 0.0;
	return texture( matte, vec2( local.x, 1.0 - local.y ) ).r;
}

void main()
{
#ifdef FX_SAME_SIZE
	vec2 picture = uv / maxUV;
	vec4 c = texelFetch( inputTexture, ivec2( gl_FragCoord.xy ), 0 );
#else
	vec2 picture = uv;
	vec4 c = texture( inputTexture, uv * maxUV );
#endif
	float m = clamp( matteAt( picture ), 0.0, 1.0 );
#ifdef FX_MATTE_VIEW
	fragColor = vec4( vec3( m ), 1.0 );
#else
	fragColor = c * m;
#endif
}
