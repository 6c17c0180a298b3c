#version 410 core
// A k×k depthwise convolution with a stride; outside the input counts as 0.
uniform int outWidth;
uniform int outSlices;
uniform ivec2 inSize;
uniform int kernel;
uniform int stride;
uniform ivec2 padding;  // left, top
uniform int weightBase;
#ifdef FX_RESIDUAL
uniform sampler2D inResidual;
#endif
out vec4 fragColor;
void main()
{
	ivec2 t = ivec2( gl_FragCoord.xy );
	int slice = t.x / outWidth;
	ivec2 p = ivec2( t.x - slice * outWidth, t.y );
	vec4 sum = fxWeight( weightBase + slice );
	int w = weightBase + outSlices + slice * kernel * kernel;
	ivec2 origin = p * stride - padding;
	for( int ky = 0; ky < kernel; ++ky )
	{
		for( int kx = 0; kx < kernel; ++kx )
		{
			ivec2 q = origin + ivec2( kx, ky );
			if( all( greaterThanEqual( q, ivec2( 0 ) ) ) && all( lessThan( q, inSize ) ) )
				sum += fxWeight( w ) * fxTensorAt( inA, inSize.x, slice, q );
			++w;
		}
	}
	vec4 result = fxActivate( sum );
#ifdef FX_RESIDUAL
	result += fxTensorAt( inResidual, outWidth, slice, p );
#endif
	fragColor = result;
}
