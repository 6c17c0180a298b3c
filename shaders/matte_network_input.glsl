#version 410 core
// The network's input: a region of the picture resized to 256×256 by area
// averaging (each output pixel the mean of the input area it covers, partly
// covered texels weighted by the part covered), in straight colour, row 0 at
// the top of the region.
uniform sampler2D inputTexture;
uniform vec2 visibleSize;  // the picture's size in input texels
uniform vec4 region;       // x0, y0, x1, y1 in picture coordinates, y up
out vec4 fragColor;

const float kSize = 256.0;

void main()
{
	vec2 cell = floor( gl_FragCoord.xy );
	vec2 span = region.zw - region.xy;
	float x0 = ( region.x + span.x * cell.x / kSize ) * visibleSize.x;
	float x1 = ( region.x + span.x * ( cell.x + 1.0 ) / kSize ) * visibleSize.x;
	float y1 = ( region.w - span.y * cell.y / kSize ) * visibleSize.y;
	float y0 = ( region.w - span.y * ( cell.y + 1.0 ) / kSize ) * visibleSize.y;
	vec4 sum = vec4( 0.0 );
	for( int j = int( floor( y0 ) ); float( j ) < y1; ++j )
	{
		float wy = min( y1, float( j + 1 ) ) - max( y0, float( j ) );
		vec4 row = vec4( 0.0 );
		for( int i = int( floor( x0 ) ); float( i ) < x1; ++i )
		{
			float wx = min( x1, float( i + 1 ) ) - max( x0, float( i ) );
			row += texelFetch( inputTexture, ivec2( i, j ), 0 ) * wx;
		}
		sum += row * wy;
	}
	vec4 mean = sum / ( ( x1 - x0 ) * ( y1 - y0 ) );
	vec3 straight = mean.a > 1e-4 ? clamp( mean.rgb / mean.a, 0.0, 1.0 ) : vec3( 0.0 );
	fragColor = vec4( straight, 0.0 );
}
