#version 410 core
// The input premultiplied by the matte, or with FX_MATTE_VIEW the matte as
// opaque grey. With FX_SAME_SIZE the target is the input's allocated texture
// (the quad's uv spans it whole) and the input is fetched at texel centres;
// else the quad's uv is the picture. Compiled after matte_sample.glsl.
uniform sampler2D inputTexture;
uniform vec2 maxUV;
in vec2 uv;
out vec4 fragColor;

void main()
{
#ifdef FX_SAME_SIZE
	vec2 picture = uv / maxUV;
	vec4 c = texelFetch( inputTexture, ivec2( gl_FragCoord.xy ), 0 );
#else
	vec2 picture = uv;
	vec4 c = texture( inputTexture, uv * maxUV );
#endif
	float m = fxMatteAt( picture );
#ifdef FX_MATTE_VIEW
	fragColor = vec4( vec3( m ), 1.0 );
#else
	fragColor = c * m;
#endif
}
