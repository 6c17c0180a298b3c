#version 410 core
// The input premultiplied by the matte, or with FX_MATTE_VIEW the matte as
// opaque grey. With FX_SAME_SIZE the target is the input's allocated texture
// (the quad's uv spans it whole) and the input is fetched at texel centres;
// else the quad's uv is the picture. With FX_PICTURE_SIZE the viewport has the
// picture's size, so every pixel is a texel of the input, fetched at once.
// Compiled after matte_sample.glsl.
uniform sampler2D inputTexture;
uniform vec2 maxUV;
#ifdef FX_PICTURE_SIZE
uniform ivec2 viewOrigin;
#endif
in vec2 uv;
out vec4 fragColor;

void main()
{
#if defined( FX_SAME_SIZE )
	vec2 picture = uv / maxUV;
	vec4 c = texelFetch( inputTexture, ivec2( gl_FragCoord.xy ), 0 );
#elif defined( FX_PICTURE_SIZE )
	vec2 picture = uv;
	vec4 c = texelFetch( inputTexture, ivec2( gl_FragCoord.xy ) - viewOrigin, 0 );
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
