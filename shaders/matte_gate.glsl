#version 410 core
// A squeeze-excite gate: the mean of the row sums, one or two fully connected
// layers (relu between them), a sigmoid. Each fragment is one output slice.
uniform int inSlices;
uniform int rows;
uniform float poolScale;
uniform int weightBase;
#ifdef FX_TWO_LAYERS
uniform int hiddenSlices;
uniform int weightBase2;
#endif
uniform int outSlices;
out vec4 fragColor;

const int kMostSlices = 32;  // 128 channels
const int kMostHidden = 8;   // 32 channels

void main()
{
	int slice = int( gl_FragCoord.x );
	vec4 pooled[kMostSlices];
	for( int s = 0; s < inSlices; ++s )
	{
		vec4 sum = vec4( 0.0 );
		for( int y = 0; y < rows; ++y )
			sum += texelFetch( inA, ivec2( s, y ), 0 );
		pooled[s] = sum * poolScale;
	}
#ifdef FX_TWO_LAYERS
	vec4 hidden[kMostHidden];
	for( int h = 0; h < hiddenSlices; ++h )
	{
		vec4 sum = fxWeight( weightBase + h );
		int w = weightBase + hiddenSlices + h * inSlices * 4;
		for( int s = 0; s < inSlices; ++s )
		{
			sum += fxMatrixTimes( w, pooled[s] );
			w += 4;
		}
		hidden[h] = max( sum, vec4( 0.0 ) );
	}
	vec4 z = fxWeight( weightBase2 + slice );
	int w2 = weightBase2 + outSlices + slice * hiddenSlices * 4;
	for( int h = 0; h < hiddenSlices; ++h )
	{
		z += fxMatrixTimes( w2, hidden[h] );
		w2 += 4;
	}
#else
	vec4 z = fxWeight( weightBase + slice );
	int w = weightBase + outSlices + slice * inSlices * 4;
	for( int s = 0; s < inSlices; ++s )
	{
		z += fxMatrixTimes( w, pooled[s] );
		w += 4;
	}
#endif
	fragColor = 1.0 / ( 1.0 + exp( -clamp( z, -80.0, 80.0 ) ) );
}
