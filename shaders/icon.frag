#version 330 core

in vec3 vNormal;
in vec3 vWorldPos;

uniform vec3 uLightDir;
uniform vec3 uColor;

out vec4 FragColor;

// The icon camera looks at the origin from +Z; the fill light, highlight
// and rim are worked out towards it.
const vec3 kEye = vec3(0.0, 0.0, 4.5);

void main()
{
    vec3 n = normalize(vNormal);
    // Thin parts can show their inner side while turning; light that side as
    // if it faced us rather than letting it go black.
    if (!gl_FrontFacing)
        n = -n;

    vec3 l = normalize(uLightDir);
    vec3 v = normalize(kEye - vWorldPos);

    // Sky/ground ambient keeps faces turned away from the light readable
    // against the dark panel, with a cool tint from above.
    vec3 ambient = mix(vec3(0.10, 0.10, 0.12), vec3(0.22, 0.23, 0.27), 0.5 + 0.5 * n.y);

    // Wrapped diffuse: the light comes mostly from above, and plain Lambert
    // would leave the faces turned towards the viewer nearly unlit.
    float wrap = 0.5 + 0.5 * dot(n, l);
    float diffuse = 0.65 * wrap * wrap;

    // A weak light from the camera brightens faces seen head-on and lets
    // slopes and chamfers darken, which outlines raised detail.
    float head = 0.28 * max(dot(n, v), 0.0);

    vec3 h = normalize(l + v);
    float specular = 0.3 * pow(max(dot(n, h), 0.0), 40.0) * step(0.0, dot(n, l));

    // A soft cool rim separates the silhouette from the dark background.
    float rim = pow(1.0 - max(dot(n, v), 0.0), 3.0);

    vec3 color = uColor * (ambient + diffuse + head)
               + vec3(specular)
               + 0.25 * rim * vec3(0.55, 0.70, 1.0);
    FragColor = vec4(min(color, vec3(1.0)), 1.0);
}
