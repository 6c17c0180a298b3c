#version 410 core
// A squeeze-excite gate: the mean of the row sums, one or two fully connected
// layers (relu between them), a sigmoid. Each fragment is a group of four
// output slices, one to each layer.
uniform int inSlices;
uniform int rows;
uniform float poolScale;
uniform int weightBase;
#ifdef FX_TWO_LAYERS
uniform int hiddenSlices;
uniform int weightBase2;
#endif
uniform int outSlices;

const int kMostSlices = 32;  // 128 channels
const int kMostHidden = 8;   // 32 channels

void main()
{
	int first = 4 * int( gl_FragCoord.x );
	vec4 pooled[kMostSlices];
	for( int s = 0; s < inSlices; ++s )
	{
		vec4 sum = vec4( 0.0 );
		for( int y = 0; y < rows; ++y )
			sum += fxTensorAt( inA, 0, 1, s, ivec2( 0, y ) );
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
#endif
	vec4 z[4];
	for( int k = 0; k < 4; ++k )
	{
		int slice = min( first + k, outSlices - 1 );
#ifdef FX_TWO_LAYERS
		vec4 sum = fxWeight( weightBase2 + slice );
		int w = weightBase2 + outSlices + slice * hiddenSlices * 4;
		for( int h = 0; h < hiddenSlices; ++h )
		{
			sum += fxMatrixTimes( w, hidden[h] );
			w += 4;
		}
#else
		vec4 sum = fxWeight( weightBase + slice );
		int w = weightBase + outSlices + slice * inSlices * 4;
		for( int s = 0; s < inSlices; ++s )
		{
			sum += fxMatrixTimes( w, pooled[s] );
			w += 4;
		}
#endif
		z[k] = 1.0 / ( 1.0 + exp( -clamp( sum, -80.0, 80.0 ) ) );
	}
	slice0 = z[0];
	slice1 = z[1];
	slice2 = z[2];
	slice3 = z[3];
}
