#version 410 core
// A 1×1 convolution: one output slice from every input slice, then the
// activation, then the residual.
uniform int outWidth;
uniform int inSlices;
uniform int outSlices;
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
	int w = weightBase + outSlices + slice * inSlices * 4;
	for( int s = 0; s < inSlices; ++s )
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
