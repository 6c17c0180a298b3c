#version 410 core
// A 1×1 convolution: output slice `slice` from every input slice, then the
// activation, then the residual. Drawn over that slice's columns.
uniform int outWidth;
// FX_IN_SLICES is compiled in, so the loop unrolls.
#ifdef FX_RESIDUAL
uniform sampler2D inResidual;
#endif
out vec4 fragColor;
void main()
{
	ivec2 p = ivec2( gl_FragCoord.xy ) - ivec2( slice * outWidth, 0 );
	vec4 sum = fxWeight( 0 );
	int w = 1;
	for( int s = 0; s < FX_IN_SLICES; ++s )
	{
		sum += fxMatrixTimes( w, fxInputAt( s, p ) );
		w += 4;
	}
	vec4 result = fxActivate( sum );
#ifdef FX_RESIDUAL
	result += fxTensorAt( inResidual, outWidth, slice, p );
#endif
	fragColor = result;
}
