// Reading the network's tensors and weights. A tensor of width w whose columns
// start at `origin` is an array texture of up to four layers: slice s (channels
// 4s … 4s+3) of pixel (x, y) is at texel (origin + (s / 4)·w + x, y) of layer
// s % 4, so a pass writes four slices of a pixel at once, one per layer. Row 0
// is the top of the picture.
//
// With FX_GROUP_WEIGHTS a draw writes the four slices of group `group`;
// their weights are FX_SLICE_TEXELS texels a slice, each slice's bias first.
// They come in a uniform block (every fragment of the draw reads the same
// weights, which a GPU serves from its constant cache), or, with
// FX_WEIGHTS_IN_TEXT, in the program's own text: the float bits
// kSliceWeightBits0 … 3 of group FX_GROUP, one program per group. The pass then
// writes its loops out so that each weight's index is a constant, and the
// weights fold into the arithmetic instead of costing a load per weight and
// fragment; that is done where a pass has many fragments for its weights.
// Else the weights are RGBA texels of a 1024-wide texture.
// A pass writes four slices of a pixel, one to each layer of its target; the
// last layer writes one plain picture (FX_ONE_OUTPUT).
#ifndef FX_ONE_OUTPUT
layout( location = 0 ) out vec4 slice0;
layout( location = 1 ) out vec4 slice1;
layout( location = 2 ) out vec4 slice2;
layout( location = 3 ) out vec4 slice3;
#endif

#if defined( FX_GROUP_WEIGHTS ) && defined( FX_WEIGHTS_IN_TEXT )
const int group = FX_GROUP;

// Texel `index` of slice 0 … 3 of the group.
vec4 fxWeight0( int index ) { return uintBitsToFloat( kSliceWeightBits0[index] ); }
vec4 fxWeight1( int index ) { return uintBitsToFloat( kSliceWeightBits1[index] ); }
vec4 fxWeight2( int index ) { return uintBitsToFloat( kSliceWeightBits2[index] ); }
vec4 fxWeight3( int index ) { return uintBitsToFloat( kSliceWeightBits3[index] ); }
#elif defined( FX_GROUP_WEIGHTS )
const int kMostGroupTexels = 4 * 129;  // four slices of a bias and 4 texels for each of 32 input slices
layout( std140 ) uniform GroupWeights
{
	vec4 groupWeights[kMostGroupTexels];
};
uniform int group;

// Texel `index` of slice 0 … 3 of the group.
vec4 fxWeight0( int index ) { return groupWeights[index]; }
vec4 fxWeight1( int index ) { return groupWeights[FX_SLICE_TEXELS + index]; }
vec4 fxWeight2( int index ) { return groupWeights[2 * FX_SLICE_TEXELS + index]; }
vec4 fxWeight3( int index ) { return groupWeights[3 * FX_SLICE_TEXELS + index]; }
#else
uniform sampler2D weights;

vec4 fxWeight( int index )
{
	return texelFetch( weights, ivec2( index & 1023, index >> 10 ), 0 );
}
#endif

// `origin` is the tensor's first column, `width` its width in pixels.
vec4 fxTensorAt( sampler2DArray tensor, int origin, int width, int slice, ivec2 p )
{
	return texelFetch( tensor, ivec3( origin + ( slice >> 2 ) * width + p.x, p.y, slice & 3 ), 0 );
}

#ifdef FX_GROUP_WEIGHTS
// How many of slice `slice`'s four channels exist (the last slice of an input
// may hold fewer).
int fxChannelsOf( int slice )
{
	return min( 4, FX_IN_CHANNELS - 4 * slice );
}

// Adds the four weight texels w0 … w3 of an output slice against one input
// slice, applied to x, to sum: texel j is the column of input channel j, so
// this is a chain of multiply-adds. Only the first `channels` channels of x
// exist (a constant where it is called, so the rest fold away).
void fxAddColumns( inout vec4 sum, vec4 w0, vec4 w1, vec4 w2, vec4 w3, vec4 x, int channels )
{
	sum += w0 * x.x;
	if( channels > 1 )
		sum += w1 * x.y;
	if( channels > 2 )
		sum += w2 * x.z;
	if( channels > 3 )
		sum += w3 * x.w;
}

// The four columns of output slice `fxWeightK`'s weights from texel `first`.
#define FX_ADD_COLUMNS( fxWeightK, sum, first, x, channels ) fxAddColumns( sum, fxWeightK( first ), fxWeightK( first + 1 ), fxWeightK( first + 2 ), fxWeightK( first + 3 ), x, channels )
#else
vec4 fxMatrixTimes( int first, vec4 x )
{
	return vec4( dot( fxWeight( first ), x ), dot( fxWeight( first + 1 ), x ),
	             dot( fxWeight( first + 2 ), x ), dot( fxWeight( first + 3 ), x ) );
}
#endif

// Twice the size with half-pixel centres, as the network's resize: the source
// point (p + 0.5) / 2 - 0.5, its lower neighbour clamped at 0 and its upper one
// at the last pixel. That is the texture unit's bilinear filter at the texel
// point (p + 0.5) / 2, held half a texel inside the slice's own columns so the
// clamped edges never blend with a neighbouring group. The weights are exact
// quarters, which a unit's fixed-point filter weights also hold exactly.
vec4 fxUpsample2( sampler2DArray tensor, int origin, ivec2 size, int slice, ivec2 p )
{
	vec2 point = clamp( ( vec2( p ) + 0.5 ) * 0.5, vec2( 0.5 ), vec2( size ) - 0.5 );
	point.x += float( origin + ( slice >> 2 ) * size.x );
	return texture( tensor, vec3( point / vec2( textureSize( tensor, 0 ).xy ), float( slice & 3 ) ) );
}

vec4 fxActivate( vec4 v )
{
#if defined( FX_RELU )
	return max( v, vec4( 0.0 ) );
#elif defined( FX_HARD_SWISH )
	return v * clamp( v + 3.0, 0.0, 6.0 ) / 6.0;
#else
	return v;
#endif
}

// What a pass reads: a · gate + up2( up ), each part compiled in only when the
// pass has it (FX_A, FX_GATE, FX_UP).
#ifdef FX_RESIDUAL
uniform sampler2DArray inResidual;
#endif
#ifdef FX_A
uniform sampler2DArray inA;
uniform int aWidth;
uniform int aOrigin;
#endif
#ifdef FX_GATE
uniform sampler2DArray inGate;
#endif
#ifdef FX_UP
uniform sampler2DArray inUp;
uniform ivec2 upSize;
uniform int upOrigin;
#endif

vec4 fxInputAt( int slice, ivec2 p )
{
	vec4 v = vec4( 0.0 );
#ifdef FX_A
	v = fxTensorAt( inA, aOrigin, aWidth, slice, p );
#ifdef FX_GATE
	v *= fxTensorAt( inGate, 0, 1, slice, ivec2( 0 ) );
#endif
#endif
#ifdef FX_UP
	v += fxUpsample2( inUp, upOrigin, upSize, slice, p );
#endif
	return v;
}
