#version 410 core
// Per-channel temporal low-pass of the finished mask field (both inputs at the target's size).
uniform sampler2D curTex;
uniform sampler2D prevTex;
uniform float amin;
uniform float warm;
out vec4 fragColor;
void main()
{
	ivec2 p = ivec2( gl_FragCoord.xy );
	vec4 c = texelFetch( curTex, p, 0 );
	vec4 p0 = texelFetch( prevTex, p, 0 );
	vec4 a = clamp( vec4( amin ) + smoothstep( vec4( 0.06 ), vec4( 0.35 ), abs( c - p0 ) ), 0.0, 1.0 );
	fragColor = fxHalfSafe( warm > 0.5 ? mix( p0, c, a ) : c, c );
}
