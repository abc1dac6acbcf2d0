// The GL ES 3.0 forward renderer.
//
// Index
//   Shaders ........ lit (instanced, shadowed, fogged), depth (shadow map), sky gradient, UI
//   GPU caches ..... meshes keyed by weak_ptr, textures keyed by address + handle + version
//   Frame .......... resize targets -> shadow map -> cameras by depth (opaque batches, sky,
//                    see-through back to front) -> UI -> resolve -> present; with a render
//                    scale below 1: cameras -> resolve -> stretch onto the window -> UI on
//                    the window (composed off-screen again only for a read-back)
//
// Opaque objects are drawn instanced: one draw call per (mesh, sub-mesh, material) with the
// model matrices in a per-frame instance buffer. Every pass sets the state it needs at its
// start, so passes do not depend on each other's leftovers.
#include "platform/engine/render/GlRenderer.h"

#include <GLES3/gl3.h>
#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#endif

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <unordered_map>

#include "platform/engine/core/Files.h"
#include "platform/engine/core/GameObject.h"
#include "platform/engine/core/Log.h"
#include "platform/engine/core/World.h"
#include "platform/engine/render/Render.h"
#include "platform/engine/ui/UiDrawList.h"

// After the engine's headers, so glm is configured as the engine configures it.
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wshadow"
#if defined(__clang__)
#pragma GCC diagnostic ignored "-Wunknown-warning-option"
#endif
#endif
#include <stb/stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#ifdef __EMSCRIPTEN__
// A browser names its WebGL renderer "WebKit WebGL" whatever draws it; the real one (say
// "ANGLE (... SwiftShader ...)") is behind the debug-renderer extension, which most browsers
// still offer. Without it the answer is "a GPU", as before.
EM_JS(int, BrowserGlDrawsOnCpu, (), {
  var gl = typeof GLctx !== "undefined" ? GLctx : null;
  if (!gl) return 0;
  var ext = gl.getExtension("WEBGL_debug_renderer_info");
  var name = ext ? gl.getParameter(ext.UNMASKED_RENDERER_WEBGL) : "";
  return /llvmpipe|softpipe|SwiftShader|swrast|Basic Render Driver/i.test(String(name || "")) ? 1 : 0;
});
#endif

namespace engine {
namespace {

// Debug builds check for GL errors after every pass and name the pass that raised one.
void CheckGl([[maybe_unused]] const char* where) {
#ifndef NDEBUG
  for (GLenum e = glGetError(); e != GL_NO_ERROR; e = glGetError()) Log::Errorf("GL error 0x{:04x} in {}", e, where);
#endif
}

// Shaders -------------------------------------------------------------------------------------

// The tone curve shared by the lit and sky shaders: colours up to 0.8 stay as they are, brighter
// ones (a sunlit white, a highlight on paint) roll off towards 1 instead of clipping flat.
#define PARKING_FRAGMENT_PRECISION "precision highp float;\nprecision highp sampler2DShadow;\n"
#define PARKING_TONE_MAP \
  "vec3 ToneMap(vec3 c) {\n" \
  "  vec3 over = max(c - 0.8, 0.0);\n" \
  "  return min(c, 0.8) + 0.2 * (1.0 - exp(-over * 5.0));\n" \
  "}\n"

constexpr const char* kLitVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
layout(location = 7) in vec3 aNormal0;  // the model's normal matrix, made on the CPU per instance
layout(location = 8) in vec3 aNormal1;
layout(location = 9) in vec3 aNormal2;
layout(location = 10) in vec4 aTint;   // the renderer's tint of this sub-mesh's colour
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
uniform vec4 uUvTransform;  // scale xy, offset zw
uniform int uWorldUv;       // 1: uv from the world's x and z (ground, markings)
uniform float uNormalOffset;
out vec3 vNormal;
out vec2 vUv;
out vec4 vLightPos;
out vec3 vWorld;  // per fragment, so big faces fog right and reflect the sky
out vec4 vTint;
void main() {
  vTint = aTint;
  mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
  vec4 world = model * vec4(aPosition, 1.0);
  vec3 n = normalize(mat3(aNormal0, aNormal1, aNormal2) * aNormal);
  vNormal = n;
  vec2 uv = (uWorldUv == 1 ? world.xz : aUv) * uUvTransform.xy + uUvTransform.zw;
  vUv = vec2(uv.x, 1.0 - uv.y);  // uv (0,0) is the bottom-left of a texture stored top row first
  vLightPos = uLightViewProj * (world + vec4(n * uNormalOffset, 0.0));
  vWorld = world.xyz;
  gl_Position = uViewProj * world;
}
)";

constexpr const char* kLitFragment = "#version 300 es\n" PARKING_FRAGMENT_PRECISION PARKING_TONE_MAP R"(
in vec3 vNormal;
in vec2 vUv;
in vec4 vLightPos;
in vec3 vWorld;
in vec4 vTint;
uniform vec4 uColor;
uniform vec3 uEmission;
uniform sampler2D uTexture;
uniform sampler2DShadow uShadowMap;
uniform vec3 uEye;
uniform vec3 uLightDir;     // the way the light travels
uniform vec3 uLightColor;   // colour times intensity
uniform float uShadowStrength;
uniform int uShadowMode;    // 0 none, 1 hard, 2 soft
uniform vec2 uShadowTexel;
uniform float uShadowBias;  // depth units
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uFogColor;
uniform vec3 uFog;          // start, end, on
uniform vec3 uGloss;        // specular, shininess, reflectivity
uniform float uMacro;       // the texture's alpha at this share of the scale breaks up the tiling
uniform int uUnlit;
out vec4 fragColor;

float ShadowTerm() {
  vec3 p = vLightPos.xyz / vLightPos.w * 0.5 + 0.5;
  // Fades out towards the edge of the shadow map, so its end draws no line across the ground.
  vec2 edge = abs(p.xy - 0.5) * 2.0;
  float fade = clamp((max(edge.x, edge.y) - 0.8) * 5.0, 0.0, 1.0);
  if (p.z >= 1.0 || fade >= 1.0) return 1.0;
  float ref = p.z - uShadowBias;
  // One filtered tap (2x2 texels, compared by the hardware) decides; only where it lands on an
  // edge do four more half a texel apart smooth the steps, so the cost stays with the few
  // pixels that show them.
  float s = texture(uShadowMap, vec3(p.xy, ref));
  if (uShadowMode == 2 && s > 0.0 && s < 1.0) {
    vec2 d = uShadowTexel * 0.75;
    s = (s * 2.0 + texture(uShadowMap, vec3(p.xy + vec2(-d.x, -d.y), ref)) + texture(uShadowMap, vec3(p.xy + vec2(d.x, -d.y), ref)) +
         texture(uShadowMap, vec3(p.xy + vec2(-d.x, d.y), ref)) + texture(uShadowMap, vec3(p.xy + vec2(d.x, d.y), ref))) / 6.0;
  }
  return mix(s, 1.0, fade);
}

void main() {
  vec4 base = uColor * vTint * texture(uTexture, vUv);
  if (uUnlit == 1) {
    fragColor = base;
    return;
  }
  if (uMacro > 0.0) base.rgb *= 0.8 + 0.4 * texture(uTexture, vUv * uMacro + vec2(0.37, 0.61)).a;
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  float diffuse = max(dot(n, -uLightDir), 0.0);
  float shadow = 1.0;
  if (uShadowMode != 0 && diffuse > 0.0) shadow = mix(1.0, ShadowTerm(), uShadowStrength);
  vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
  vec3 color = base.rgb * (ambient + uLightColor * diffuse * shadow);
  vec3 toEye = uEye - vWorld;
  float distance = length(toEye);
  if (uGloss.x > 0.0 || uGloss.z > 0.0) {
    vec3 v = toEye / max(distance, 0.001);
    float nv = clamp(dot(n, v), 0.0, 1.0);
    // The sky mirrored in the surface, more of it at grazing angles (Schlick's Fresnel).
    vec3 r = reflect(-v, n);
    vec3 sky = r.y >= 0.0 ? mix(uHorizon, uZenith, sqrt(r.y)) : mix(uHorizon, uAmbientGround * 1.6, min(-r.y * 4.0, 1.0));
    float k = 1.0 - nv;
    float k2 = k * k;
    float fresnel = uGloss.z + (1.0 - uGloss.z) * k2 * k2 * k;
    color = mix(color, sky, fresnel * step(0.001, uGloss.z));
    // The sun's highlight, in shadow only as much as the shadow darkens.
    vec3 h = normalize(v - uLightDir);
    float spec = pow(max(dot(n, h), 0.0), uGloss.y) * uGloss.x * step(0.0, diffuse - 0.0001);
    color += uLightColor * spec * shadow;
  }
  color += uEmission;
  if (uFog.z > 0.5) {
    float f = clamp((distance - uFog.x) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0);
    color = mix(color, uFogColor, f);
  }
  // After the fog, as the sky pass does it: fully fogged ground meets the horizon seamlessly.
  fragColor = vec4(ToneMap(color), base.a);
}
)";

constexpr const char* kDepthVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 3) in vec4 aModel0;
layout(location = 4) in vec4 aModel1;
layout(location = 5) in vec4 aModel2;
layout(location = 6) in vec4 aModel3;
uniform mat4 uLightViewProj;
void main() {
  gl_Position = uLightViewProj * (mat4(aModel0, aModel1, aModel2, aModel3) * vec4(aPosition, 1.0));
}
)";

constexpr const char* kDepthFragment = R"(#version 300 es
precision mediump float;
void main() {}
)";

constexpr const char* kSkyVertex = R"(#version 300 es
out vec2 vNdc;
void main() {
  // One triangle that covers the screen.
  vec2 p = vec2(float((gl_VertexID & 1) << 2) - 1.0, float((gl_VertexID & 2) << 1) - 1.0);
  vNdc = p;
  gl_Position = vec4(p, 1.0, 1.0);  // on the far plane: drawn after the opaque objects, where none is

}
)";

constexpr const char* kSkyFragment = "#version 300 es\n" PARKING_FRAGMENT_PRECISION PARKING_TONE_MAP R"(
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uCameraPos;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uSunDir;    // towards the sun
uniform vec3 uSunColor;
out vec4 fragColor;
void main() {
  vec4 far = uInvViewProj * vec4(vNdc, 1.0, 1.0);
  vec3 dir = normalize(far.xyz / far.w - uCameraPos);
  float up = dir.y;
  vec3 color = up >= 0.0 ? mix(uHorizon, uZenith, pow(up, 0.55)) : mix(uHorizon, uGround, clamp(-up * 8.0, 0.0, 1.0));
  float sun = max(dot(dir, uSunDir), 0.0);
  color += uSunColor * (pow(sun, 900.0) * 0.8 + pow(sun, 12.0) * 0.12);
  fragColor = vec4(ToneMap(color), 1.0);
}
)";

// The finished frame copied to the window: a draw, not glBlitFramebuffer, whose format
// conversion on a software renderer builds a pipeline of its own at the first frame (about
// 50 ms of start-up) and costs more per frame than this shader.
constexpr const char* kPresentVertex = R"(#version 300 es
void main() {
  vec2 p = vec2(float((gl_VertexID & 1) << 2) - 1.0, float((gl_VertexID & 2) << 1) - 1.0);
  gl_Position = vec4(p, 0.0, 1.0);
}
)";

constexpr const char* kPresentFragment = R"(#version 300 es
precision mediump float;
uniform mediump sampler2D uFrame;
out vec4 fragColor;
void main() { fragColor = vec4(texelFetch(uFrame, ivec2(gl_FragCoord.xy), 0).rgb, 1.0); }
)";

// A scene drawn smaller than the window, stretched to it with linear filtering before the UI
// goes on top. highp: a half-float texture coordinate would blur a wide window by a texel.
constexpr const char* kUpscaleFragment = R"(#version 300 es
precision highp float;
uniform highp sampler2D uScene;
uniform vec2 uInvSize;  // 1 / the window's size in pixels
out vec4 fragColor;
void main() { fragColor = vec4(texture(uScene, gl_FragCoord.xy * uInvSize).rgb, 1.0); }
)";

constexpr const char* kUiVertex = R"(#version 300 es
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = vec4(aPosition.x / uScreen.x * 2.0 - 1.0, 1.0 - aPosition.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

constexpr const char* kUiFragment = R"(#version 300 es
precision mediump float;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() { fragColor = texture(uTexture, vUv) * vColor; }
)";

GLuint CompileShader(GLenum type, const char* source, std::string* error) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    *error = std::string("shader does not compile: ") + log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

struct Program {
  GLuint id = 0;
  std::unordered_map<std::string, GLint> uniforms;
  GLint operator[](const char* name) {
    auto it = uniforms.find(name);
    if (it != uniforms.end()) return it->second;
    GLint loc = glGetUniformLocation(id, name);
    uniforms.emplace(name, loc);
    return loc;
  }
};

bool LinkProgram(Program& p, const char* vs, const char* fs, std::string* error) {
  GLuint v = CompileShader(GL_VERTEX_SHADER, vs, error);
  if (!v) return false;
  GLuint f = CompileShader(GL_FRAGMENT_SHADER, fs, error);
  if (!f) {
    glDeleteShader(v);
    return false;
  }
  p.id = glCreateProgram();
  glAttachShader(p.id, v);
  glAttachShader(p.id, f);
  glLinkProgram(p.id);
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(p.id, sizeof log, nullptr, log);
    *error = std::string("shader does not link: ") + log;
    return false;
  }
  return true;
}

/// The next mip level of an RGBA8 image: each texel the mean of the 2x2 it covers (an odd last
/// row or column is averaged with itself). Made here rather than by glGenerateMipmap, which on a
/// software renderer builds a blit pipeline and costs about 100 ms for the UI atlas at start-up.
std::vector<uint8_t> HalveImage(const std::vector<uint8_t>& src, int w, int h, int& outW, int& outH) {
  outW = std::max(1, w / 2);
  outH = std::max(1, h / 2);
  std::vector<uint8_t> dst(static_cast<size_t>(outW) * static_cast<size_t>(outH) * 4);
  for (int y = 0; y < outH; ++y) {
    const size_t r0 = static_cast<size_t>(std::min(2 * y, h - 1)) * static_cast<size_t>(w) * 4;
    const size_t r1 = static_cast<size_t>(std::min(2 * y + 1, h - 1)) * static_cast<size_t>(w) * 4;
    for (int x = 0; x < outW; ++x) {
      const size_t c0 = static_cast<size_t>(std::min(2 * x, w - 1)) * 4;
      const size_t c1 = static_cast<size_t>(std::min(2 * x + 1, w - 1)) * 4;
      uint8_t* out = &dst[(static_cast<size_t>(y) * static_cast<size_t>(outW) + static_cast<size_t>(x)) * 4];
      for (size_t k = 0; k < 4; ++k)
        out[k] = static_cast<uint8_t>((src[r0 + c0 + k] + src[r0 + c1 + k] + src[r1 + c0 + k] + src[r1 + c1 + k] + 2) / 4);
    }
  }
  return dst;
}

struct GpuMesh {
  std::weak_ptr<Mesh> source;
  uint32_t version = 0;
  GLuint vbo = 0, ibo = 0;
  Vector3 center{0, 0, 0};  // bounding sphere in mesh space, for culling
  float radius = 0;
};

/// The six planes of a view-projection's frustum (GL clip space), normalised, inside >= 0.
struct Frustum {
  std::array<Vector4, 6> planes;
  explicit Frustum(const Matrix4& m) {
    auto row = [&](int i) { return Vector4(m[0][i], m[1][i], m[2][i], m[3][i]); };
    Vector4 r3 = row(3);
    for (int i = 0; i < 3; ++i) {
      planes[static_cast<size_t>(2 * i)] = r3 + row(i);
      planes[static_cast<size_t>(2 * i + 1)] = r3 - row(i);
    }
    for (Vector4& p : planes) p /= glm::length(Vector3(p));
  }
  bool Outside(const Vector3& c, float r) const {
    for (const Vector4& p : planes)
      if (glm::dot(Vector3(p), c) + p.w < -r) return true;
    return false;
  }
};

struct GpuTexture {
  GLuint name = 0;
  uint32_t version = 0;
  int lastUsedFrame = 0;
};

struct DrawItem {
  const Mesh* mesh;
  const Material* material;
  Mesh::SubMesh range;
  bool receiveShadows;
  Matrix4 model;
  float distance;  // to the camera, for see-through sorting
  Vector4 tint;
};


}  // namespace

struct GlRenderer::Impl {
  std::shared_ptr<RenderSurface> surface;
  GlRendererSettings settings;
  std::string version;
  RenderStats stats;
  int drawCalls = 0;
  int uiDrawCalls = 0;
  long triangles = 0;  // drawn by the batches since the counter was last read
  GlPassStats passes;
  std::chrono::steady_clock::time_point passStart;

  Program lit, depth, sky, ui, present, upscale;
  GLuint vao = 0;
  GLuint emptyVao = 0;  // the sky reads no attributes
  GLuint instanceVbo = 0;
  size_t instanceCapacity = 0;
  GLuint uiVbo = 0, uiIbo = 0;
  GLuint whiteTexture = 0;

  GLuint shadowTexture = 0, shadowFbo = 0;
  int shadowSize = 0;

  int width = 0, height = 0, samples = 1;       // the window's size
  int sceneWidth = 0, sceneHeight = 0;         // the cameras' frame: the window's times the render scale
  GLuint msaaFbo = 0, msaaColor = 0, msaaDepth = 0;  // only with multisampling, at the scene's size
  GLuint sceneFbo = 0, sceneColor = 0, sceneDepth = 0;  // only when the scene is smaller than the window
  GLuint frameFbo = 0, frameColor = 0, frameDepth = 0;  // the window's size; no depth when scaled
  bool targetsReady = false;
  bool haveFrame = false;
  bool frameComposed = false;  // a scaled frame's window-sized copy is up to date

  std::unordered_map<const Mesh*, GpuMesh> meshes;
  std::unordered_map<const Texture*, GpuTexture> textures;
  std::vector<float> instanceData;

  ~Impl() {
    for (auto& [_, m] : meshes) {
      glDeleteBuffers(1, &m.vbo);
      glDeleteBuffers(1, &m.ibo);
    }
    for (auto& [_, t] : textures) glDeleteTextures(1, &t.name);
    DestroyTargets();
    glDeleteFramebuffers(1, &shadowFbo);
    glDeleteTextures(1, &shadowTexture);
    glDeleteTextures(1, &whiteTexture);
    glDeleteBuffers(1, &instanceVbo);
    glDeleteBuffers(1, &uiVbo);
    glDeleteBuffers(1, &uiIbo);
    glDeleteVertexArrays(1, &vao);
    glDeleteVertexArrays(1, &emptyVao);
    for (Program* p : {&lit, &depth, &sky, &ui, &present, &upscale})
      if (p->id) glDeleteProgram(p->id);
  }

  bool Init(std::string* error) {
    const char* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    version = v ? v : "";
    if (!LinkProgram(lit, kLitVertex, kLitFragment, error) || !LinkProgram(depth, kDepthVertex, kDepthFragment, error) ||
        !LinkProgram(sky, kSkyVertex, kSkyFragment, error) || !LinkProgram(ui, kUiVertex, kUiFragment, error) ||
        !LinkProgram(present, kPresentVertex, kPresentFragment, error) ||
        !LinkProgram(upscale, kPresentVertex, kUpscaleFragment, error))
      return false;
    glGenVertexArrays(1, &vao);
    glGenVertexArrays(1, &emptyVao);
    glGenBuffers(1, &instanceVbo);
    glGenBuffers(1, &uiVbo);
    glGenBuffers(1, &uiIbo);

    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &whiteTexture);
    glBindTexture(GL_TEXTURE_2D, whiteTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    GLint maxSamples = 1;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    samples = std::clamp(settings.msaaSamples, 1, std::max(1, static_cast<int>(maxSamples)));

    shadowSize = std::clamp(settings.shadowMapSize, 256, 8192);
    glGenTextures(1, &shadowTexture);
    glBindTexture(GL_TEXTURE_2D, shadowTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadowSize, shadowSize, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture, 0);
    GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      *error = "the shadow map framebuffer is incomplete";
      return false;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    CheckGl("renderer set-up");
    return true;
  }

  // Targets -----------------------------------------------------------------------------------

  void DestroyTargets() {
    GLuint fbos[] = {msaaFbo, sceneFbo, frameFbo};
    GLuint rbs[] = {msaaColor, msaaDepth, sceneDepth, frameDepth};
    GLuint textures[] = {sceneColor, frameColor};
    glDeleteFramebuffers(3, fbos);
    glDeleteRenderbuffers(4, rbs);
    glDeleteTextures(2, textures);
    msaaFbo = msaaColor = msaaDepth = frameFbo = frameColor = frameDepth = 0;
    sceneFbo = sceneColor = sceneDepth = 0;
    targetsReady = haveFrame = frameComposed = false;
  }

  bool scaled() const { return sceneWidth != width || sceneHeight != height; }

  static void MakeRenderbuffer(GLuint& rb, int samples, GLenum format, int w, int h) {
    glGenRenderbuffers(1, &rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    if (samples > 1)
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, w, h);
    else
      glRenderbufferStorage(GL_RENDERBUFFER, format, w, h);
  }

  /// A colour texture attached to the bound framebuffer: a texture, so the stretch and present
  /// passes can sample it.
  static void MakeColorTexture(GLuint& tex, int w, int h, GLint filter) {
    glGenTextures(1, &tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, w, h);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
  }

  /// The window-sized frame: where an unscaled scene is drawn (with depth unless multisampled),
  /// or where a scaled one is composed when it is read back.
  bool MakeFrame() {
    glGenFramebuffers(1, &frameFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, frameFbo);
    MakeColorTexture(frameColor, width, height, GL_NEAREST);
    if (samples == 1 && !scaled()) {
      MakeRenderbuffer(frameDepth, 1, GL_DEPTH_COMPONENT24, width, height);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, frameDepth);
    }
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    CheckGl("frame target");
    if (!ok) Log::Errorf("Cannot make a {}x{} frame buffer", width, height);
    return ok;
  }

  bool EnsureTargets(int w, int h) {
    if (w == width && h == height && targetsReady) return true;
    DestroyTargets();
    width = w;
    height = h;
    float scale = std::clamp(settings.renderScale, 0.25f, 1.0f);
    sceneWidth = std::max(1, static_cast<int>(std::lround(static_cast<float>(w) * scale)));
    sceneHeight = std::max(1, static_cast<int>(std::lround(static_cast<float>(h) * scale)));
    // A scaled frame goes to the window straight from the scene, so the window-sized frame
    // waits until something reads the frame back.
    bool ok = scaled() || MakeFrame();
    if (ok && scaled()) {
      glGenFramebuffers(1, &sceneFbo);
      glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
      MakeColorTexture(sceneColor, sceneWidth, sceneHeight, GL_LINEAR);
      if (samples == 1) {
        MakeRenderbuffer(sceneDepth, 1, GL_DEPTH_COMPONENT24, sceneWidth, sceneHeight);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
      }
      ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    if (ok && samples > 1) {
      glGenFramebuffers(1, &msaaFbo);
      glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo);
      MakeRenderbuffer(msaaColor, samples, GL_RGBA8, sceneWidth, sceneHeight);
      MakeRenderbuffer(msaaDepth, samples, GL_DEPTH_COMPONENT24, sceneWidth, sceneHeight);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaaColor);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msaaDepth);
      ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    CheckGl("frame targets");
    if (!ok) {
      Log::Errorf("Cannot make the frame buffers for a {}x{} window ({}x{} scene)", w, h, sceneWidth, sceneHeight);
      DestroyTargets();
      width = height = 0;
    }
    targetsReady = ok;
    return ok;
  }

  /// Where the cameras draw.
  GLuint drawTarget() const { return samples > 1 ? msaaFbo : scaled() ? sceneFbo : frameFbo; }

  // GPU caches --------------------------------------------------------------------------------

  GpuMesh* Upload(const MeshPtr& mesh) {
    auto it = meshes.find(mesh.get());
    if (it != meshes.end() && it->second.source.expired()) {
      // A new mesh at the address of a freed one.
      glDeleteBuffers(1, &it->second.vbo);
      glDeleteBuffers(1, &it->second.ibo);
      meshes.erase(it);
      it = meshes.end();
    }
    if (it == meshes.end()) {
      GpuMesh g;
      g.source = mesh;
      glGenBuffers(1, &g.vbo);
      glGenBuffers(1, &g.ibo);
      it = meshes.emplace(mesh.get(), g).first;
    }
    GpuMesh& g = it->second;
    if (g.version != mesh->version) {
      if (!mesh->IsValid()) return nullptr;
      std::vector<float> v;
      v.reserve(mesh->positions.size() * 8);
      for (size_t i = 0; i < mesh->positions.size(); ++i) {
        const Vector3& p = mesh->positions[i];
        const Vector3& n = mesh->normals[i];
        const Vector2& t = mesh->uvs[i];
        v.insert(v.end(), {p.x, p.y, p.z, n.x, n.y, n.z, t.x, t.y});
      }
      glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(), GL_STATIC_DRAW);
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->indices.size() * sizeof(uint32_t)),
                   mesh->indices.data(), GL_STATIC_DRAW);
      Bounds b = mesh->bounds();
      g.center = b.center();
      g.radius = glm::length(b.size()) * 0.5f;
      g.version = mesh->version;
    }
    return &g;
  }

  void SweepMeshes() {
    for (auto it = meshes.begin(); it != meshes.end();) {
      if (it->second.source.expired()) {
        glDeleteBuffers(1, &it->second.vbo);
        glDeleteBuffers(1, &it->second.ibo);
        it = meshes.erase(it);
      } else {
        ++it;
      }
    }
  }

  GLuint Bind(const Texture* t) {
    if (!t || t->width <= 0 || t->height <= 0 ||
        t->rgba.size() < static_cast<size_t>(t->width) * static_cast<size_t>(t->height) * 4) {
      glBindTexture(GL_TEXTURE_2D, whiteTexture);
      return whiteTexture;
    }
    GpuTexture& g = textures[t];
    // The handle must be ours, for this texture, at its current version; a texture that a
    // renderer before this one uploaded, or a new texture at a freed one's address, uploads anew.
    bool current = g.name != 0 && t->gpuHandle == g.name && g.version == t->version && t->gpuVersion == t->version;
    if (!current) {
      if (g.name == 0) glGenTextures(1, &g.name);
      glBindTexture(GL_TEXTURE_2D, g.name);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t->width, t->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, t->rgba.data());
      // Nearest filtering samples level 0 only; linear samples the whole chain.
      GLint top = 0;
      if (t->linear) {
        std::vector<uint8_t> level = t->rgba;
        for (int lw = t->width, lh = t->height; lw > 1 || lh > 1;) {
          int nw = 0, nh = 0;
          level = HalveImage(level, lw, lh, nw, nh);
          lw = nw;
          lh = nh;
          glTexImage2D(GL_TEXTURE_2D, ++top, GL_RGBA8, lw, lh, 0, GL_RGBA, GL_UNSIGNED_BYTE, level.data());
        }
      }
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, top);
      g.version = t->version;
      t->gpuHandle = g.name;
      t->gpuVersion = t->version;
    }
    glBindTexture(GL_TEXTURE_2D, g.name);
    GLint wrap = t->repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    // Tiling textures (the ground's grain, worn paint) filter within one mip level: on a software
    // renderer the second level's fetch is a large part of a ground pixel's cost, and their noise
    // hides the seams between levels. Sprites and the UI atlas blend two levels.
    GLint minify = !t->linear ? GL_NEAREST : t->repeat ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minify);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, t->linear ? GL_LINEAR : GL_NEAREST);
    g.lastUsedFrame = stats.frames;
    return g.name;
  }

  void SweepTextures() {
    // Textures unused for ten seconds or so are dropped; a later use uploads them again.
    for (auto it = textures.begin(); it != textures.end();) {
      if (stats.frames - it->second.lastUsedFrame > 600) {
        glDeleteTextures(1, &it->second.name);
        it = textures.erase(it);
      } else {
        ++it;
      }
    }
  }

  // Drawing -----------------------------------------------------------------------------------

  void BindMeshAttributes(const GpuMesh& g) {
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    const GLsizei stride = 8 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(6 * sizeof(float)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  }

  // Per instance: the model matrix (4 columns), its normal matrix (3 columns padded to 4), so no
  // vertex shader inverts a matrix, and the tint.
  static constexpr size_t kInstanceFloats = 32;
  static constexpr GLuint kFirstInstanceAttribute = 3, kInstanceAttributes = 8;

  void BindInstances(size_t first) {
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    for (GLuint i = 0; i < kInstanceAttributes; ++i) {
      GLuint a = kFirstInstanceAttribute + i;
      glEnableVertexAttribArray(a);
      glVertexAttribPointer(a, i < 4 || i == 7 ? 4 : 3, GL_FLOAT, GL_FALSE, kInstanceFloats * sizeof(float),
                            reinterpret_cast<const void*>((first * kInstanceFloats + i * 4) * sizeof(float)));
      glVertexAttribDivisor(a, 1);
    }
  }

  void UploadInstances() {
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    size_t bytes = instanceData.size() * sizeof(float);
    if (bytes > instanceCapacity) {
      instanceCapacity = std::max(bytes, instanceCapacity * 2);
      glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity), nullptr, GL_STREAM_DRAW);
    }
    if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instanceData.data());
  }

  struct Batch {
    const GpuMesh* gpu;
    const Material* material;
    Mesh::SubMesh range;
    bool receiveShadows;
    size_t firstInstance;
    GLsizei count;
    bool cullFrontFirst;  // see-through: back faces, then front faces
  };

  /// Groups opaque items by (mesh, range, material) and appends see-through items one by one,
  /// farthest first, writing every model matrix to the instance buffer.
  std::vector<Batch> MakeBatches(std::vector<DrawItem>& opaque, std::vector<DrawItem>& seeThrough) {
    std::vector<Batch> batches;
    std::stable_sort(opaque.begin(), opaque.end(), [](const DrawItem& a, const DrawItem& b) {
      if (a.material != b.material) return a.material < b.material;
      if (a.mesh != b.mesh) return a.mesh < b.mesh;
      if (a.range.firstIndex != b.range.firstIndex) return a.range.firstIndex < b.range.firstIndex;
      return a.receiveShadows < b.receiveShadows;
    });
    std::stable_sort(seeThrough.begin(), seeThrough.end(),
                     [](const DrawItem& a, const DrawItem& b) { return a.distance > b.distance; });
    auto push = [&](const DrawItem& d) {
      const float* m = glm::value_ptr(d.model);
      instanceData.insert(instanceData.end(), m, m + 16);
      glm::mat3 normal = glm::transpose(glm::inverse(glm::mat3(d.model)));
      for (int c = 0; c < 3; ++c) instanceData.insert(instanceData.end(), {normal[c].x, normal[c].y, normal[c].z, 0.0f});
      instanceData.insert(instanceData.end(), {d.tint.x, d.tint.y, d.tint.z, d.tint.w});
    };
    for (const DrawItem& d : opaque) {
      Batch* last = batches.empty() ? nullptr : &batches.back();
      if (last && last->material == d.material && last->gpu == &meshes[d.mesh] &&
          last->range.firstIndex == d.range.firstIndex && last->range.indexCount == d.range.indexCount &&
          last->receiveShadows == d.receiveShadows) {
        ++last->count;
      } else {
        batches.push_back({&meshes[d.mesh], d.material, d.range, d.receiveShadows, instanceData.size() / kInstanceFloats, 1, false});
      }
      push(d);
    }
    // Nearest first, so the depth test spares the shading of what is hidden behind (the ground
    // under the cars, the grass behind the trees): a batch goes by its nearest instance.
    std::vector<std::pair<float, size_t>> order;
    size_t item = 0;
    for (size_t i = 0; i < batches.size(); ++i) {
      float nearest = std::numeric_limits<float>::max();
      for (GLsizei k = 0; k < batches[i].count; ++k, ++item) nearest = std::min(nearest, opaque[item].distance);
      order.push_back({nearest, i});
    }
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Batch> sorted;
    sorted.reserve(batches.size() + seeThrough.size());
    for (const auto& [_, i] : order) sorted.push_back(batches[i]);
    batches = std::move(sorted);
    for (const DrawItem& d : seeThrough) {
      batches.push_back({&meshes[d.mesh], d.material, d.range, d.receiveShadows, instanceData.size() / kInstanceFloats, 1, true});
      push(d);
    }
    return batches;
  }

  void DrawBatch(const Batch& b) {
    BindMeshAttributes(*b.gpu);
    BindInstances(b.firstInstance);
    glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(b.range.indexCount), GL_UNSIGNED_INT,
                            reinterpret_cast<const void*>(static_cast<size_t>(b.range.firstIndex) * sizeof(uint32_t)),
                            b.count);
    ++drawCalls;
    triangles += static_cast<long>(b.range.indexCount / 3) * b.count;
  }

  /// The depth pass needs no materials: a mesh whose sub-meshes are all opaque and lie end to end
  /// in its index buffer casts its shadow in one draw, shared by every instance of it whatever
  /// its paint (a car's five parts and a row of parked cars are one batch, not one per part).
  static std::optional<Mesh::SubMesh> WholeOpaqueRange(const Mesh& mesh, const std::vector<MaterialPtr>& mats) {
    const int n = mesh.subMeshCount();
    if (n <= 0) return std::nullopt;
    uint32_t first = UINT32_MAX, end = 0, total = 0;
    for (int s = 0; s < n; ++s) {
      const Material* m = mats[static_cast<size_t>(std::min(s, static_cast<int>(mats.size()) - 1))].get();
      if (!m || m->transparent) return std::nullopt;
      const Mesh::SubMesh r = mesh.subMesh(s);
      first = std::min(first, r.firstIndex);
      end = std::max(end, r.firstIndex + r.indexCount);
      total += r.indexCount;
    }
    if (total != end - first) return std::nullopt;  // gaps or overlaps: part by part
    Mesh::SubMesh whole = mesh.subMesh(0);
    whole.firstIndex = first;
    whole.indexCount = total;
    return whole;
  }

  /// The twin of `mesh` to draw `distance` metres off (in the mesh's own scale): down its chain
  /// of coarser twins as far as the distance goes. A shadow takes at least the first twin: in a
  /// map of a few centimetres a texel, a cone's or a wheel's outline is all that shows of it.
  const Mesh* CoarseEnough(const Mesh& mesh, float distance, bool shadow) {
    const Mesh* m = &mesh;
    bool first = true;
    while (m->far && (distance > m->farDistance || (shadow && first)) && m->far->subMeshCount() == m->subMeshCount() &&
           Upload(m->far)) {
      m = m->far.get();
      first = false;
    }
    return m;
  }

  /// What `viewProj` sees of the enabled renderers, split into opaque and see-through items.
  void Collect(World& world, const Camera* camera, const Matrix4& viewProj, Vector3 eye, bool shadowCasters,
               std::vector<DrawItem>& opaque, std::vector<DrawItem>& seeThrough) {
    Frustum frustum(viewProj);
    for (MeshRenderer* r : EnabledMeshRenderers(world)) {
      if (!r->mesh || r->sharedMaterials().empty()) continue;
      if (shadowCasters && !r->castShadows) continue;
      if (camera && !(camera->cullingMask & (1 << (r->gameObject()->layer() & 31)))) continue;
      const GpuMesh* gpu = Upload(r->mesh);
      if (!gpu) continue;
      Matrix4 model = r->transform().localToWorldMatrix();
      float scale = std::max({glm::length(Vector3(model[0])), glm::length(Vector3(model[1])), glm::length(Vector3(model[2]))});
      if (frustum.Outside(Vector3(model * Vector4(gpu->center, 1.0f)), gpu->radius * scale)) continue;
      float distance = glm::length(Vector3(model[3]) - eye);
      const Mesh* mesh = CoarseEnough(*r->mesh, distance / scale, shadowCasters);
      const auto& mats = r->sharedMaterials();
      if (shadowCasters) {
        if (std::optional<Mesh::SubMesh> whole = WholeOpaqueRange(*mesh, mats)) {
          opaque.push_back(DrawItem{mesh, nullptr, *whole, false, model, distance, r->tint});
          continue;
        }
      }
      for (int s = 0; s < mesh->subMeshCount(); ++s) {
        const Material* m = mats[static_cast<size_t>(std::min(s, static_cast<int>(mats.size()) - 1))].get();
        if (!m || mesh->subMesh(s).indexCount == 0) continue;  // a twin may leave a slot empty
        bool clear = m->transparent;
        if (shadowCasters && clear) continue;
        DrawItem d{mesh, m, mesh->subMesh(s), r->receiveShadows, model, distance,
                   s == 0 ? r->tint : Vector4(1.0f)};
        (clear ? seeThrough : opaque).push_back(d);
      }
    }
  }

  // Shadow map --------------------------------------------------------------------------------

  bool shadowsOn = false;
  Matrix4 lightViewProj{1.0f};
  float normalOffset = 0.0f;
  float shadowBias = 0.0f;  // depth units of the shadow map

  void RenderShadowMap(World& world, const Light* light, const Camera* focus) {
    shadowsOn = light && light->shadows != LightShadows::None && focus;
    if (!shadowsOn) return;
    Vector3 dir = glm::normalize(light->direction());
    const Transform& ct = focus->transform();
    float reach = std::min(light->shadowDistance, focus->farClipPlane);
    float radius = reach * 0.5f;
    // The map covers the ground the camera sees: it starts at the camera and reaches `reach`
    // ahead of it on the ground (y = 0), so the car in front of a chase camera sits well inside
    // it and no texel goes behind the camera; a camera looking straight down has it centred
    // below. Only the view's ground in front of the camera gets texels.
    Vector3 eye = ct.position(), forward = ct.forward();
    Vector3 flat{forward.x, 0.0f, forward.z};
    float level = glm::length(flat);  // 1 looking level, 0 looking straight down
    Vector3 center{eye.x, 0.0f, eye.z};
    if (level > 0.001f) center += flat / level * (radius * level);
    Vector3 up = std::fabs(dir.y) > 0.99f ? Vec3::forward : Vec3::up;
    Matrix4 view = glm::lookAt(Vector3(0), dir, up);
    // Snap the centre to whole texels so shadows do not shimmer as the camera moves.
    float texel = 2.0f * radius / static_cast<float>(shadowSize);
    Vector3 c = Vector3(view * Vector4(center, 1.0f));
    c.x = std::floor(c.x / texel) * texel;
    c.y = std::floor(c.y / texel) * texel;
    // Deep enough for casters standing tall at a low sun; no deeper, so the depth bias below,
    // which is a few centimetres, is not spread over hundreds of metres.
    float depthRange = radius + 40.0f;
    Matrix4 proj = glm::ortho(c.x - radius, c.x + radius, c.y - radius, c.y + radius, -c.z - depthRange, -c.z + depthRange);
    lightViewProj = proj * view;
    normalOffset = texel * 1.5f;
    shadowBias = 0.03f / (2.0f * depthRange);

    std::vector<DrawItem> casters, none;
    instanceData.clear();
    Collect(world, nullptr, lightViewProj, ct.position(), true, casters, none);
    std::vector<Batch> batches = MakeBatches(casters, none);
    UploadInstances();

    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glViewport(0, 0, shadowSize, shadowSize);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);  // thin and one-sided shapes still cast
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(2.0f, 4.0f);
    glUseProgram(depth.id);
    glBindVertexArray(vao);  // a core-profile context draws nothing without one
    glUniformMatrix4fv(depth["uLightViewProj"], 1, GL_FALSE, glm::value_ptr(lightViewProj));
    for (const Batch& b : batches) DrawBatch(b);
    glDisable(GL_POLYGON_OFFSET_FILL);
    CheckGl("shadow pass");
  }

  // Cameras -----------------------------------------------------------------------------------

  struct Viewport {
    int x = 0, y = 0, w = 0, h = 0;
  };
  Viewport ViewportOf(const Camera& cam) const {
    Viewport v;
    v.x = std::clamp(static_cast<int>(cam.rect.x * static_cast<float>(sceneWidth)), 0, sceneWidth);
    v.y = std::clamp(static_cast<int>(cam.rect.y * static_cast<float>(sceneHeight)), 0, sceneHeight);
    v.w = std::clamp(static_cast<int>(cam.rect.width * static_cast<float>(sceneWidth)), 0, sceneWidth - v.x);
    v.h = std::clamp(static_cast<int>(cam.rect.height * static_cast<float>(sceneHeight)), 0, sceneHeight - v.y);
    return v;
  }

  /// True when a camera drawn after `cameras[i]` repaints every pixel of its viewport (a sky or
  /// colour clear over a viewport that contains it), so nothing of it would show. The level
  /// preview flies over the car camera: drawing both would double the frame.
  bool HiddenByLaterCamera(const std::vector<Camera*>& cameras, size_t i) const {
    const Viewport under = ViewportOf(*cameras[i]);
    for (size_t j = i + 1; j < cameras.size(); ++j) {
      const CameraClearFlags clear = cameras[j]->clearFlags;
      if (clear != CameraClearFlags::Skybox && clear != CameraClearFlags::SolidColor) continue;
      const Viewport over = ViewportOf(*cameras[j]);
      if (over.x <= under.x && over.y <= under.y && over.x + over.w >= under.x + under.w &&
          over.y + over.h >= under.y + under.h)
        return true;
    }
    return false;
  }

  void RenderCamera(World& world, const Camera& cam, const EnvironmentSettings& env, const Light* light) {
    const Viewport port = ViewportOf(cam);
    const int vx = port.x, vy = port.y, vw = port.w, vh = port.h;
    if (vw <= 0 || vh <= 0) return;

    glBindFramebuffer(GL_FRAMEBUFFER, drawTarget());
    glViewport(vx, vy, vw, vh);
    glEnable(GL_SCISSOR_TEST);
    glScissor(vx, vy, vw, vh);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

    Matrix4 view = cam.worldToCameraMatrix();
    Matrix4 proj = cam.projectionMatrix(static_cast<float>(vw) / static_cast<float>(vh));
    Matrix4 viewProj = proj * view;
    Vector3 eye = cam.transform().position();
    Vector3 lightDir = light ? glm::normalize(light->direction()) : Vector3(0, -1, 0);
    Vector3 lightColor = light ? light->color * light->intensity : Vector3(0);

    // The sky is drawn after the opaque objects, on the far plane with the depth test, so only
    // the pixels none of them covers are shaded (in the test drive the strip above the horizon,
    // not the whole screen: about a sixth of a software renderer's frame). See-through objects
    // come after it, over the sky.
    auto drawSky = [&] {
      glEnable(GL_DEPTH_TEST);
      glDepthFunc(GL_LEQUAL);
      glDepthMask(GL_FALSE);
      glDisable(GL_BLEND);
      glDisable(GL_CULL_FACE);
      glUseProgram(sky.id);
      glUniformMatrix4fv(sky["uInvViewProj"], 1, GL_FALSE, glm::value_ptr(glm::inverse(viewProj)));
      glUniform3fv(sky["uCameraPos"], 1, glm::value_ptr(eye));
      glUniform3fv(sky["uZenith"], 1, glm::value_ptr(env.skyZenith));
      glUniform3fv(sky["uHorizon"], 1, glm::value_ptr(env.skyHorizon));
      glUniform3fv(sky["uGround"], 1, glm::value_ptr(env.skyGround));
      Vector3 sunDir = -lightDir;
      glUniform3fv(sky["uSunDir"], 1, glm::value_ptr(sunDir));
      glUniform3fv(sky["uSunColor"], 1, glm::value_ptr(lightColor));
      glBindVertexArray(emptyVao);
      glDrawArrays(GL_TRIANGLES, 0, 3);
      ++drawCalls;
      glDepthMask(GL_TRUE);
    };
    bool skyPending = false;
    switch (cam.clearFlags) {
      case CameraClearFlags::Skybox:
        glClear(GL_DEPTH_BUFFER_BIT);
        skyPending = true;
        break;
      case CameraClearFlags::SolidColor:
        glClearColor(cam.backgroundColor.x, cam.backgroundColor.y, cam.backgroundColor.z, cam.backgroundColor.w);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        break;
      case CameraClearFlags::Depth: glClear(GL_DEPTH_BUFFER_BIT); break;
      case CameraClearFlags::Nothing: break;
    }

    std::vector<DrawItem> opaque, seeThrough;
    instanceData.clear();
    Collect(world, &cam, viewProj, eye, false, opaque, seeThrough);
    std::vector<Batch> batches = MakeBatches(opaque, seeThrough);
    UploadInstances();

    glUseProgram(lit.id);
    glUniformMatrix4fv(lit["uViewProj"], 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform3fv(lit["uEye"], 1, glm::value_ptr(eye));
    glUniform3fv(lit["uZenith"], 1, glm::value_ptr(env.skyZenith));
    glUniform3fv(lit["uHorizon"], 1, glm::value_ptr(env.skyHorizon));
    glUniform1f(lit["uShadowBias"], shadowBias);
    glUniformMatrix4fv(lit["uLightViewProj"], 1, GL_FALSE, glm::value_ptr(lightViewProj));
    glUniform1f(lit["uNormalOffset"], normalOffset);
    glUniform3fv(lit["uLightDir"], 1, glm::value_ptr(lightDir));
    glUniform3fv(lit["uLightColor"], 1, glm::value_ptr(lightColor));
    glUniform1f(lit["uShadowStrength"], light ? Mathf::Clamp01(light->shadowStrength) : 0.0f);
    glUniform2f(lit["uShadowTexel"], 1.0f / static_cast<float>(shadowSize), 1.0f / static_cast<float>(shadowSize));
    Vector3 ambientSky = env.ambientSky * env.ambientIntensity, ambientGround = env.ambientGround * env.ambientIntensity;
    glUniform3fv(lit["uAmbientSky"], 1, glm::value_ptr(ambientSky));
    glUniform3fv(lit["uAmbientGround"], 1, glm::value_ptr(ambientGround));
    glUniform3fv(lit["uFogColor"], 1, glm::value_ptr(env.fogColor));
    // The fog is thick before the far clip, so the end of the world melts into the horizon
    // instead of showing as a cut.
    float fogEnd = std::min(env.fogEndDistance, cam.farClipPlane * 0.92f);
    float fogStart = std::min(env.fogStartDistance, fogEnd * 0.6f);
    glUniform3f(lit["uFog"], fogStart, fogEnd, env.fog ? 1.0f : 0.0f);
    glUniform1i(lit["uTexture"], 0);
    glUniform1i(lit["uShadowMap"], 1);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowTexture);
    glActiveTexture(GL_TEXTURE0);

    auto bindLit = [&] {
      glUseProgram(lit.id);
      glBindVertexArray(vao);
      glEnable(GL_DEPTH_TEST);
      glDepthFunc(GL_LEQUAL);
      glEnable(GL_CULL_FACE);
      glFrontFace(GL_CW);  // the world is left-handed; the view flip mirrors the winding
      glCullFace(GL_BACK);
      glDisable(GL_BLEND);
      glDepthMask(GL_TRUE);
    };
    bindLit();
    const Material* bound = nullptr;
    int shadowMode = -1;
    for (const Batch& b : batches) {
      if (b.cullFrontFirst && skyPending) {
        drawSky();
        skyPending = false;
        bindLit();
      }
      if (b.material != bound) {
        const Material& m = *b.material;
        glUniform4fv(lit["uColor"], 1, glm::value_ptr(m.color));
        glUniform3fv(lit["uEmission"], 1, glm::value_ptr(m.emission));
        glUniform4f(lit["uUvTransform"], m.mainTextureScale.x, m.mainTextureScale.y, m.mainTextureOffset.x,
                    m.mainTextureOffset.y);
        glUniform1i(lit["uUnlit"], m.unlit ? 1 : 0);
        glUniform3f(lit["uGloss"], std::max(m.specular, 0.0f), std::max(m.shininess, 1.0f), Mathf::Clamp01(m.reflectivity));
        glUniform1f(lit["uMacro"], m.mainTexture ? std::max(m.macroScale, 0.0f) : 0.0f);
        glUniform1i(lit["uWorldUv"], m.worldUv ? 1 : 0);
        Bind(m.mainTexture.get());
        bound = b.material;
      }
      bool hard = light && (light->shadows == LightShadows::Hard || !settings.softShadows);
      int mode = (shadowsOn && b.receiveShadows) ? (hard ? 1 : 2) : 0;
      if (mode != shadowMode) {
        glUniform1i(lit["uShadowMode"], mode);
        shadowMode = mode;
      }
      if (b.cullFrontFirst) {
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        glCullFace(GL_FRONT);
        DrawBatch(b);
        glCullFace(GL_BACK);
      }
      DrawBatch(b);
    }
    if (skyPending) drawSky();
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    CheckGl("camera pass");
  }

  // UI ----------------------------------------------------------------------------------------

  // The last frame's UI: its vertices stay in uiVbo/uiIbo, its calls here, so a scaled frame
  // can put the same UI over the stretched scene again when it is read back.
  struct UiCall {
    GLuint texture;
    uint32_t firstIndex, indexCount;
  };
  std::vector<UiCall> uiCalls;
  Vector2 uiSize{0, 0};

  /// Uploads the list's vertices and textures for DrawUi.
  void PrepareUi(const UiDrawList* list) {
    uiCalls.clear();
    if (!list || list->commands.empty() || list->vertices.empty() || list->width <= 0 || list->height <= 0) return;
    uiSize = {static_cast<float>(list->width), static_cast<float>(list->height)};
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list->vertices.size() * sizeof(UiVertex)),
                 list->vertices.data(), GL_STREAM_DRAW);
    glBindVertexArray(vao);  // the element buffer binding belongs to the vertex array
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(list->indices.size() * sizeof(uint32_t)),
                 list->indices.data(), GL_STREAM_DRAW);
    glActiveTexture(GL_TEXTURE0);
    for (const UiDrawCommand& c : list->commands) {
      if (c.indexCount == 0 || static_cast<size_t>(c.firstIndex) + c.indexCount > list->indices.size()) continue;
      uiCalls.push_back({Bind(c.texture), c.firstIndex, c.indexCount});
    }
  }

  /// The prepared UI, alpha-blended over `target` at the window's size.
  void DrawUi(GLuint target) {
    if (uiCalls.empty()) return;
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(ui.id);
    glUniform2f(ui["uScreen"], uiSize.x, uiSize.y);
    glUniform1i(ui["uTexture"], 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(vao);
    for (GLuint i = kFirstInstanceAttribute; i < kFirstInstanceAttribute + kInstanceAttributes; ++i) {
      glVertexAttribDivisor(i, 0);
      glDisableVertexAttribArray(i);
    }
    glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo);
    const GLsizei stride = sizeof(UiVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(UiVertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offsetof(UiVertex, u)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<const void*>(offsetof(UiVertex, rgba)));
    for (const UiCall& c : uiCalls) {
      glBindTexture(GL_TEXTURE_2D, c.texture);
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(c.indexCount), GL_UNSIGNED_INT,
                     reinterpret_cast<const void*>(static_cast<size_t>(c.firstIndex) * sizeof(uint32_t)));
    }
    glDisableVertexAttribArray(2);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    CheckGl("UI pass");
  }

  // Frame -------------------------------------------------------------------------------------

  void Render(World& world) {
    drawCalls = 0;
    uiDrawCalls = 0;
    int w = 0, h = 0;
    surface->DrawableSize(w, h);
    if (w <= 0 || h <= 0 || !EnsureTargets(w, h)) return;

    std::vector<Camera*> cameras = Camera::allCameras(world);
    const Light* light = Light::Of(world);
    EnvironmentSettings env = RenderSettings::Of(world);
    // Shadows follow the camera drawn last (the one in front), where the player looks.
    passes = GlPassStats{};
    StartPass();
    RenderShadowMap(world, light, cameras.empty() ? nullptr : cameras.back());
    passes.shadowMs = EndPass();
    passes.shadowDraws = drawCalls;
    passes.shadowTriangles = triangles;
    triangles = 0;

    glBindFramebuffer(GL_FRAMEBUFFER, drawTarget());
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, sceneWidth, sceneHeight);
    glClearColor(0, 0, 0, 1);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (size_t i = 0; i < cameras.size(); ++i)
      if (!HiddenByLaterCamera(cameras, i)) RenderCamera(world, *cameras[i], env, light);
    passes.camerasMs = EndPass();
    passes.cameraDraws = drawCalls - passes.shadowDraws;
    passes.cameraTriangles = triangles;
    triangles = 0;
    PrepareUi(world.uiDrawList());
    drawCalls += static_cast<int>(uiCalls.size());
    uiDrawCalls = static_cast<int>(uiCalls.size());
    if (!scaled()) {
      DrawUi(drawTarget());
      passes.uiMs = EndPass();
    }

    glDisable(GL_SCISSOR_TEST);
    if (samples > 1) {
      glBindFramebuffer(GL_READ_FRAMEBUFFER, msaaFbo);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, scaled() ? sceneFbo : frameFbo);
      glBlitFramebuffer(0, 0, sceneWidth, sceneHeight, 0, 0, sceneWidth, sceneHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    if (scaled()) {
      // Stretched and overlaid straight on the window: a full-window pass costs about 2 ms on a
      // software renderer, so the window-sized frame is composed only when it is read back.
      StretchScene(0);
      passes.stretchMs = EndPass();
      DrawUi(0);
      passes.uiMs = EndPass();
      frameComposed = false;
    } else {
      BeginWindowPass(0, present.id);
      glUniform1i(present["uFrame"], 0);
      DrawWindowTriangle(frameColor, "present");
    }
    surface->Present();
    passes.presentMs = EndPass();
    haveFrame = true;
    ++stats.frames;
    stats.drawCalls = drawCalls;
    stats.uiDrawCalls = uiDrawCalls;
    if (stats.frames % 300 == 0) {
      SweepMeshes();
      SweepTextures();
    }
  }

  /// Pass timing for benchmarks: each pass ends with glFinish, so the time is its own GL work.
  void StartPass() {
    if (settings.timePasses) passStart = std::chrono::steady_clock::now();
  }
  double EndPass() {
    if (!settings.timePasses) return 0.0;
    glFinish();
    auto now = std::chrono::steady_clock::now();
    double ms = std::chrono::duration<double, std::milli>(now - passStart).count();
    passStart = now;
    return ms;
  }

  /// The scaled scene drawn over the whole of `target`, which has the window's size.
  void StretchScene(GLuint target) {
    BeginWindowPass(target, upscale.id);
    glUniform1i(upscale["uScene"], 0);
    glUniform2f(upscale["uInvSize"], 1.0f / static_cast<float>(width), 1.0f / static_cast<float>(height));
    DrawWindowTriangle(sceneColor, "stretch");
  }

  /// A pass over the whole of `target` (window-sized) with `program`: no depth, blend or culling.
  void BeginWindowPass(GLuint target, GLuint program) {
    glBindFramebuffer(GL_FRAMEBUFFER, target);
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glUseProgram(program);
  }

  /// One triangle covering the target, sampling `texture` on unit 0.
  void DrawWindowTriangle(GLuint texture, const char* what) {
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    CheckGl(what);
  }

  bool ReadPixels(std::vector<uint8_t>& rgba, int& w, int& h) {
    if (!haveFrame) return false;
    if (scaled() && !frameComposed) {
      if (!frameFbo && !MakeFrame()) return false;
      StretchScene(frameFbo);
      DrawUi(frameFbo);
      frameComposed = true;
    }
    w = width;
    h = height;
    std::vector<uint8_t> raw(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, frameFbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    CheckGl("read pixels");
    // GL's rows run bottom-up; images run top-down.
    rgba.resize(raw.size());
    size_t row = static_cast<size_t>(w) * 4;
    for (int y = 0; y < h; ++y)
      std::memcpy(&rgba[static_cast<size_t>(y) * row], &raw[static_cast<size_t>(h - 1 - y) * row], row);
    // The frame is opaque; alpha left over from blending must not make the PNG see-through.
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    return true;
  }
};

GlRendererSettings RendererSettingsFor(RenderQuality quality) {
  GlRendererSettings s;
  switch (quality) {
    case RenderQuality::Low:
      s.msaaSamples = 1;
      s.shadowMapSize = 1024;
      s.softShadows = false;
      s.renderScale = 0.7f;
      break;
    case RenderQuality::Medium: s.msaaSamples = 2; s.shadowMapSize = 1024; s.softShadows = true; break;
    case RenderQuality::High: s.msaaSamples = 4; s.shadowMapSize = 2048; s.softShadows = true; break;
  }
  return s;
}

const char* QualityName(RenderQuality quality) {
  switch (quality) {
    case RenderQuality::Low: return "low";
    case RenderQuality::Medium: return "medium";
    case RenderQuality::High: return "high";
  }
  return "high";
}


bool CurrentContextIsSoftware() {
#ifdef __EMSCRIPTEN__
  if (BrowserGlDrawsOnCpu()) return true;
#endif
  const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  if (!r) return false;
  std::string name(r);
  for (const char* cpu : {"llvmpipe", "softpipe", "SwiftShader", "swrast"})
    if (name.find(cpu) != std::string::npos) return true;
  return false;
}

GlRenderer::GlRenderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
GlRenderer::~GlRenderer() = default;

std::unique_ptr<GlRenderer> GlRenderer::Create(std::shared_ptr<RenderSurface> surface, GlRendererSettings settings,
                                               std::string* error) {
  std::string scratch;
  if (!error) error = &scratch;
  if (!surface) {
    *error = "no surface to draw on";
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->surface = std::move(surface);
  impl->settings = settings;
  if (!impl->Init(error)) return nullptr;
  return std::unique_ptr<GlRenderer>(new GlRenderer(std::move(impl)));
}

void GlRenderer::Render(World& world) { impl_->Render(world); }

RenderStats GlRenderer::stats() const { return impl_->stats; }

const std::string& GlRenderer::glVersion() const { return impl_->version; }

const GlPassStats& GlRenderer::passStats() const { return impl_->passes; }

bool GlRenderer::ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) {
  return impl_->ReadPixels(rgba, width, height);
}

bool GlRenderer::SaveScreenshot(const std::filesystem::path& file) {
  std::vector<uint8_t> rgba;
  int w = 0, h = 0;
  if (!ReadPixels(rgba, w, h)) {
    Log::Warningf("No frame has been drawn yet: cannot write {}", file.string());
    return false;
  }
  std::string png;
  stbi_write_png_to_func(
      [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<size_t>(size));
      },
      &png, w, h, 4, rgba.data(), w * 4);
  if (png.empty()) {
    Log::Warningf("Cannot encode the frame as PNG for {}", file.string());
    return false;
  }
  Status written = Files::WriteAtomic(file, png);
  if (!written) {
    Log::Warningf("Cannot write the screenshot {}: {}", file.string(), written.error());
    return false;
  }
  return true;
}

}  // namespace engine
