#version 410 core
// A k×k convolution over every input slice with a stride; outside the input counts as 0.
uniform int outWidth;
uniform int outSlices;
uniform int inSlices;
uniform ivec2 inSize;
uniform int kernel;
uniform int stride;
uniform ivec2 padding;  // left, top
uniform int weightBase;
out vec4 fragColor;
void main()
{
	ivec2 t = ivec2( gl_FragCoord.xy );
	int slice = t.x / outWidth;
	ivec2 p = ivec2( t.x - slice * outWidth, t.y );
	vec4 sum = fxWeight( weightBase + slice );
	int w = weightBase + outSlices + slice * kernel * kernel * inSlices * 4;
	ivec2 origin = p * stride - padding;
	for( int ky = 0; ky < kernel; ++ky )
	{
		for( int kx = 0; kx < kernel; ++kx )
		{
			ivec2 q = origin + ivec2( kx, ky );
			bool inside = all( greaterThanEqual( q, ivec2( 0 ) ) ) && all( lessThan( q, inSize ) );
			for( int s = 0; s < inSlices; ++s )
			{
				if( inside )
					sum += fxMatrixTimes( w, fxTensorAt( inA, inSize.x, s, q ) );
				w += 4;
			}
		}
	}
	fragColor = fxActivate( sum );
}
