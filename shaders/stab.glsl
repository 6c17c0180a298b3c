#version 410 core
// Temporal low-pass of the input's alpha at the input's own resolution. With FX_SAME_SIZE
// the target has the input texture's allocated size and both inputs are fetched at texel centres.
// With FX_MATTE (compiled after matte_sample.glsl) the input is first cut out by the person matte.
uniform sampler2D inputTexture;
uniform sampler2D prevTex;
uniform float amin;
uniform float warm;
#ifdef FX_MATTE
uniform vec2 maxUV;
#endif
in vec2 uv;
out vec4 fragColor;
void main()
{
#ifdef FX_SAME_SIZE
	vec4 c = texelFetch( inputTexture, ivec2( gl_FragCoord.xy ), 0 );
	vec4 p = texelFetch( prevTex, ivec2( gl_FragCoord.xy ), 0 );
#else
	vec4 c = texture( inputTexture, uv );
	vec4 p = texture( prevTex, uv );
#endif
#ifdef FX_MATTE
	c *= fxMatteAt( uv / maxUV );
#endif
	// Large jumps (a performer entering or leaving) pass at once; small flicker follows at amin.
	float k = clamp( amin + smoothstep( 0.1, 0.45, abs( c.a - p.a ) ), 0.0, 1.0 );
	float alphaStab = warm > 0.5 ? mix( p.a, c.a, k ) : c.a;
	// A fading edge keeps the previous frame's colour instead of turning black:
	// the colour of this frame where it is visible enough, else of the previous.
	vec4 source = c.a > 0.02 ? c : p;
	vec3 straight = source.a > 1e-3 ? source.rgb / source.a : vec3( 0.0 );
	vec4 fresh = c.a > 0.02 ? vec4( c.rgb, c.a ) : vec4( 0.0, 0.0, 0.0, c.a );
	fragColor = fxFiniteOr( vec4( straight * alphaStab, alphaStab ), fresh );
}
