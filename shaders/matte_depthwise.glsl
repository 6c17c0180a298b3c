#version 410 core
// A k×k depthwise convolution of slice `slice` with a stride; outside the
// input counts as 0. Drawn over that slice's columns.
uniform int outWidth;
uniform ivec2 inSize;
// FX_KERNEL and FX_STRIDE are compiled in, so the loops unroll.
uniform ivec2 padding;  // left, top
#ifdef FX_RESIDUAL
uniform sampler2D inResidual;
#endif
out vec4 fragColor;
void main()
{
	ivec2 p = ivec2( gl_FragCoord.xy ) - ivec2( slice * outWidth, 0 );
	vec4 sum = fxWeight( 0 );
	int w = 1;
	ivec2 origin = p * FX_STRIDE - padding;
	for( int ky = 0; ky < FX_KERNEL; ++ky )
	{
		for( int kx = 0; kx < FX_KERNEL; ++kx )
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
