#version 410 core
// A 1×1 convolution: the four output slices of group `group` from every input
// slice, then the activation, then the residual. Drawn over that group's
// columns, one slice to each layer.
uniform int outWidth;
uniform int outOrigin;
// FX_IN_SLICES is compiled in, so the loop unrolls.
void main()
{
	ivec2 p = ivec2( gl_FragCoord.xy ) - ivec2( outOrigin + group * outWidth, 0 );
	vec4 sum0 = fxWeight( 0, 0 ), sum1 = fxWeight( 1, 0 ), sum2 = fxWeight( 2, 0 ), sum3 = fxWeight( 3, 0 );
	for( int s = 0; s < FX_IN_SLICES; ++s )
	{
		vec4 x = fxInputAt( s, p );
		int w = 1 + 4 * s;
		fxAddColumns( sum0, 0, w, x, fxChannelsOf( s ) );
		fxAddColumns( sum1, 1, w, x, fxChannelsOf( s ) );
		fxAddColumns( sum2, 2, w, x, fxChannelsOf( s ) );
		fxAddColumns( sum3, 3, w, x, fxChannelsOf( s ) );
	}
	slice0 = fxActivate( sum0 );
	slice1 = fxActivate( sum1 );
	slice2 = fxActivate( sum2 );
	slice3 = fxActivate( sum3 );
#ifdef FX_RESIDUAL
	slice0 += fxTensorAt( inResidual, outOrigin, outWidth, 4 * group, p );
	slice1 += fxTensorAt( inResidual, outOrigin, outWidth, 4 * group + 1, p );
	slice2 += fxTensorAt( inResidual, outOrigin, outWidth, 4 * group + 2, p );
	slice3 += fxTensorAt( inResidual, outOrigin, outWidth, 4 * group + 3, p );
#endif
}
