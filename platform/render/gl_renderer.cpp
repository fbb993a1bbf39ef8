#include "platform/render/gl_renderer.h"

#include "platform/engine/log.h"
#include "platform/render/driver_allocations.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/ui/graphic.h"

#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <span>
#include <string>
#include <unordered_map>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace render {

namespace {

// The shaders are built per variant from #defines (FOG_MODE, and LIGHTING or the USE_ quad
// sources) rather than branching on uniforms: a software rasteriser runs every side of a
// branch for each pixel, so a picture pays only for what its variant draws.
const char* kFogGlsl = R"(
#if FOG_MODE != 0          // 1 linear, 2 exponential, 3 exponential squared
uniform vec3 uFogParams;   // start, end, density
uniform vec3 uFogColor;
vec3 applyFog(vec3 color, float d) {
  d = max(d, 0.0);
#if FOG_MODE == 1
  float range = uFogParams.y - uFogParams.x;
  float f = range != 0.0 ? (uFogParams.y - d) / range : (d < uFogParams.y ? 1.0 : 0.0);
#elif FOG_MODE == 2
  float f = exp(-uFogParams.z * d);
#else
  float k = uFogParams.z * d;
  float f = exp(-k * k);
#endif
  return mix(uFogColor, color, clamp(f, 0.0, 1.0));
}
#else
vec3 applyFog(vec3 color, float d) { return color; }
#endif
)";

const char* kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
layout(location = 7) in vec4 iColor;
layout(location = 8) in vec4 iOcclusionMin;
layout(location = 9) in vec4 iOcclusionMax;
layout(location = 10) in vec3 iNormal0;
layout(location = 11) in vec3 iNormal1;
layout(location = 12) in vec3 iNormal2;
uniform mat4 uView;
uniform mat4 uProjection;
uniform vec3 uLightDirection;
uniform vec3 uCameraPosition;
out vec3 vWorld;
#if ROUNDED  // a rounded box: the normal comes per pixel from the mesh's own position
out vec3 vLocal;
flat out vec3 vEyeLocal;  // the eye in the mesh's own space
flat out vec3 vNormal0;   // the instance's normal matrix
flat out vec3 vNormal1;
flat out vec3 vNormal2;
#else
out vec3 vNormal;
#endif
out vec3 vHalf;
flat out vec4 vColor;  // one colour an instance
out float vDepth;
flat out vec4 vOcclusionMin;
flat out vec4 vOcclusionMax;
void main() {
  mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
  vec4 world = model * vec4(aPosition, 1.0);
  vec4 view = uView * world;
  vWorld = world.xyz;
#if ROUNDED
  vLocal = aPosition;
  // The normal matrix is the inverse model's transpose: its transpose takes world offsets back.
  vEyeLocal = transpose(mat3(iNormal0, iNormal1, iNormal2)) * (uCameraPosition - iModel3.xyz);
  vNormal0 = iNormal0;
  vNormal1 = iNormal1;
  vNormal2 = iNormal2;
#else
  vNormal = mat3(iNormal0, iNormal1, iNormal2) * aNormal;
#endif
  // The highlight's half vector between the light and the eye: it turns slowly over a mesh
  // (the eye is far compared with a block), so it is worked out here and only renormalised
  // per pixel.
  vHalf = normalize(normalize(uCameraPosition - world.xyz) - uLightDirection);
  vColor = iColor;
  vDepth = view.z;
  vOcclusionMin = iOcclusionMin;
  vOcclusionMax = iOcclusionMax;
  gl_Position = uProjection * view;
}
)";

const char* kMeshFragment = R"(
in vec3 vWorld;
#if ROUNDED
in vec3 vLocal;
flat in vec3 vEyeLocal;
flat in vec3 vNormal0;
flat in vec3 vNormal1;
flat in vec3 vNormal2;
uniform vec4 uRoundedBox;  // xyz: the half extent of the box inside the rounding, w: the radius
#else
in vec3 vNormal;
#endif
in vec3 vHalf;
flat in vec4 vColor;
in float vDepth;
flat in vec4 vOcclusionMin;
flat in vec4 vOcclusionMax;
uniform vec3 uLightDirection;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform float uSmoothness;
out vec4 fragColor;
void main() {
  vec3 albedo = vColor.rgb;
  vec3 color = albedo;
#if LIGHTING != 0  // 0 unlit, 1 lit by the ambient light alone, 2 and by the directional light
#if ROUNDED
  // The normal of a rounded box points from the nearest point of its inner box. The triangles
  // cut the curve a little inside it: one Newton step along the view ray first goes out to the
  // curved surface the eye sees there, so the light falls as on the true shape whatever the cut.
  vec3 inner = uRoundedBox.xyz;
  vec3 q = vLocal - clamp(vLocal, -inner, inner);
  float len = max(length(q), 1e-6);
  vec3 ray = normalize(vLocal - vEyeLocal);
  float back = clamp((uRoundedBox.w - len) / min(dot(q, ray) / len, -0.05), -0.5 * uRoundedBox.w, 0.0);
  vec3 p = vLocal + back * ray;
  vec3 n = normalize(mat3(vNormal0, vNormal1, vNormal2) * (p - clamp(p, -inner, inner)));
#else
  vec3 n = normalize(vNormal);
#endif
  color = albedo * uAmbient;
#if LIGHTING == 2
  vec3 l = -uLightDirection;
  float diffuse = max(dot(n, l), 0.0);
  vec3 h = normalize(vHalf);
  float shininess = mix(8.0, 96.0, uSmoothness);
  // pow(x, shininess) as (1 - (1 - x) * shininess / 64)^64, six squarings: a software
  // rasteriser evaluates pow as exp2 and log2 polynomials per pixel. For every smoothness
  // from 0 to 1 the highlight stays within a quarter of a colour level of pow's.
  float t = max(1.0 - (1.0 - max(dot(n, h), 0.0)) * (shininess / 64.0), 0.0);
  t *= t;
  t *= t;
  t *= t;
  t *= t;
  t *= t;
  t *= t;
  float specular = t * uSmoothness * 0.6 * step(0.0, dot(n, l));
  color += albedo * uLightColor * diffuse + uLightColor * specular;
#endif
#endif
#if OCCLUSION  // some instances of the batch are darkened near a box
  if (vOcclusionMin.w > 0.0) {
    vec3 nearest = clamp(vWorld, vOcclusionMin.xyz, vOcclusionMax.xyz);
    float reach = max(vOcclusionMax.w, 1e-4);
    float occlusion = vOcclusionMin.w * (1.0 - clamp(length(vWorld - nearest) / reach, 0.0, 1.0));
    color *= 1.0 - occlusion;
  }
#endif
  fragColor = vec4(applyFog(color, vDepth), vColor.a);
}
)";

static_assert(kSheetLayers == 64, "the quad shader's uSheetLayer holds one entry a layer");

const char* kQuadVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in float aSource;
uniform mat4 uView;
uniform mat4 uProjection;
uniform int uSheetLayer[64];  // per sheet slot of the frame, its layer of the array
out vec2 vUv;
out vec4 vColor;
out float vDepth;
flat out int vSource;  // -1 the batch's texture, -2 glyphs, -3 plain, 0 and up the sheet
flat out float vLayer;
void main() {
  vec4 view = uView * vec4(aPosition, 1.0);
  vUv = aUv;
  vColor = aColor;
  vDepth = view.z;
  int source = int(aSource);
  vSource = source;
  vLayer = source >= 0 ? float(uSheetLayer[min(source, 63)]) : 0.0;
  gl_Position = uProjection * view;
}
)";

const char* kQuadFragment = R"(
in vec2 vUv;
in vec4 vColor;
in float vDepth;
flat in int vSource;
flat in float vLayer;
uniform sampler2D uTexture;
uniform sampler2D uGlyphs;
uniform float uGlyphScale;  // the glyph texture holds the atlas's top rows: its height to theirs
uniform sampler2DArray uSheet;
out vec4 fragColor;
void main() {
  // A variant samples only the sources its batch uses; one of a single source needs no test.
  vec4 color = vColor;
#if USE_GLYPHS
  if (SOURCE_COUNT == 1 || vSource == -2) {
    float d = texture(uGlyphs, vec2(vUv.x, vUv.y * uGlyphScale)).r;
    float w = max(fwidth(d) * 0.75, 1e-4);
    color = vec4(vColor.rgb, vColor.a * smoothstep(0.5 - w, 0.5 + w, d));
  }
#endif
#if USE_TEXTURE
  if (SOURCE_COUNT == 1 || vSource == -1) color = texture(uTexture, vUv) * vColor;
#endif
#if USE_SHEET
  if (SOURCE_COUNT == 1 || vSource >= 0) color = texture(uSheet, vec3(vUv, vLayer)) * vColor;
#endif
  if (color.a <= 0.002) discard;
  fragColor = vec4(applyFog(color.rgb, vDepth), color.a);
}
)";

GLuint compile(GLenum type, const std::string& source, std::string& error) {
  const GLuint s = glCreateShader(type);
  const char* text = source.c_str();
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    error = std::string("shader does not compile: ") + log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

// `defines`: the variant's "#define NAME VALUE" lines, put before both shaders.
GLuint link(const char* vertex, const char* fragment, const std::string& defines, std::string& error) {
  const GLuint vs = compile(GL_VERTEX_SHADER, std::string("#version 330 core\n") + defines + vertex, error);
  if (!vs) return 0;
  const GLuint fs =
      compile(GL_FRAGMENT_SHADER, std::string("#version 330 core\n") + defines + kFogGlsl + fragment, error);
  if (!fs) {
    glDeleteShader(vs);
    return 0;
  }
  const GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetProgramInfoLog(p, sizeof log, nullptr, log);
    error = std::string("shaders do not link: ") + log;
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

struct Program {
  GLuint id = 0;
  GLint view = -1, projection = -1, fogParams = -1, fogColor = -1;
  GLint lightDirection = -1, lightColor = -1, ambient = -1, cameraPosition = -1, smoothness = -1, roundedBox = -1;
  GLint texture = -1, glyphs = -1, glyphScale = -1, sheet = -1, sheetLayer = -1;

  void locate() {
    view = glGetUniformLocation(id, "uView");
    projection = glGetUniformLocation(id, "uProjection");
    fogParams = glGetUniformLocation(id, "uFogParams");
    fogColor = glGetUniformLocation(id, "uFogColor");
    lightDirection = glGetUniformLocation(id, "uLightDirection");
    lightColor = glGetUniformLocation(id, "uLightColor");
    ambient = glGetUniformLocation(id, "uAmbient");
    cameraPosition = glGetUniformLocation(id, "uCameraPosition");
    smoothness = glGetUniformLocation(id, "uSmoothness");
    roundedBox = glGetUniformLocation(id, "uRoundedBox");
    texture = glGetUniformLocation(id, "uTexture");
    glyphs = glGetUniformLocation(id, "uGlyphs");
    glyphScale = glGetUniformLocation(id, "uGlyphScale");
    sheet = glGetUniformLocation(id, "uSheet");
    sheetLayer = glGetUniformLocation(id, "uSheetLayer");
  }
};

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei indexCount = 0;
  unsigned revision = 0;
  long lastFrame = 0;
};

struct GpuTexture {
  std::weak_ptr<const ui::Texture> source;
  GLuint id = 0;
  unsigned revision = 0;
  long lastFrame = 0;
};

// A layer of the sprite sheet and the texture it holds.
struct SheetLayer {
  std::weak_ptr<const ui::Texture> source;
  const ui::Texture* key = nullptr;
  unsigned revision = 0;
  long lastFrame = -1;
};

constexpr int kSheetLevels = 8;      // 128, 64, ... 1 pixels
constexpr int kSheetGrowth = 8;      // layers the sprite sheet starts with and grows by
constexpr int kFirstGlyphRows = 64;  // the glyph texture's first height; it doubles as the atlas fills

// Samples of the multisampled target: a 540 x 960 picture at 4 samples in one piece (16 MB of
// colour and depth). A larger picture draws in bands of at most half that, and every picture
// streamed into a file in bands of at most a quarter: a 1080 x 1920 screenshot in sixteen
// bands of 120 rows, 4.1 MB instead of 66 MB. A band is one more pass over the frame's draw
// calls (about 25 ms for level 62 at 1080 x 1920 on llvmpipe); a screenshot's target is the
// largest allocation of a headless run.
constexpr long kDefaultSampleBudget = 540L * 960L * 4L;
static_assert(kSheetLayerSize >> (kSheetLevels - 1) == 1);

// The shader variants: a mesh one per fog mode, lighting (0 unlit, 1 ambient only, 2 with the
// directional light), whether the batch has darkened instances and whether its mesh is a
// rounded box lit from its shape; a quad one per fog mode and set of sources (kUses... bits).
int meshVariant(int fogMode, int lighting, bool occluded, bool rounded) {
  return ((fogMode * 3 + lighting) * 2 + (occluded ? 1 : 0)) * 2 + (rounded ? 1 : 0);
}
int quadVariant(int fogMode, std::uint8_t sources) { return fogMode * 16 + (sources & kUsesEverySource); }

std::string meshDefines(int variant) {
  return "#define FOG_MODE " + std::to_string(variant / 12) + "\n#define LIGHTING " + std::to_string(variant / 4 % 3) +
         "\n#define OCCLUSION " + std::to_string(variant / 2 % 2) + "\n#define ROUNDED " + std::to_string(variant % 2) +
         "\n";
}

std::string quadDefines(int variant) {
  const int sources = variant % 16;
  int count = 0;
  for (int bit = 1; bit <= 8; bit <<= 1) count += (sources & bit) != 0;
  return "#define FOG_MODE " + std::to_string(variant / 16) + "\n#define SOURCE_COUNT " + std::to_string(count) +
         "\n#define USE_TEXTURE " + std::to_string((sources & kUsesBatchTexture) != 0) + "\n#define USE_GLYPHS " +
         std::to_string((sources & kUsesGlyphs) != 0) + "\n#define USE_SHEET " +
         std::to_string((sources & kUsesSheet) != 0) + "\n";
}

// GPU copies of a mesh: its own (0) and its rounded box cut in 1 to kLodKeys - 1 steps.
constexpr std::uint64_t kLodKeys = 64;
// A frame on a software rasteriser is handed to its threads after the first opaque batch of at
// least this many triangles (the blocks of a level), then at its end.
constexpr int kEarlyFlushTriangles = 4096;

// A rounded box's edges are cut finely enough that no chord lies more than this many pixels
// inside the curve, in at most kMaxLodSteps steps (a box filling the screen).
constexpr float kLodTolerancePixels = 0.5f;
constexpr int kMaxLodSteps = 16;
static_assert(kMaxLodSteps < static_cast<int>(kLodKeys));

// Whether a batch's mesh draws as a rounded box (normals from its shape, its own level of
// detail): one with a rounding wide enough for the normal to be worked out from the position.
bool drawsRounded(const engine::Mesh& mesh) {
  const auto& shape = mesh.roundedBox();
  return shape && shape->radius > 1e-3f * std::max({shape->size.x, shape->size.y, shape->size.z});
}

// The steps across each rounded edge for a batch of a rounded box: enough for the largest of
// its instances as drawn by `projection` after `view` into a picture of `pixels`.
int roundedSteps(const FramePacket& p, const MeshBatch& b, const glm::mat4& view, const glm::mat4& projection,
                 glm::vec2 pixels) {
  const float radius = b.mesh->roundedBox()->radius;
  // A length at clip depth w spans length * P[0][0] / w of the picture's half width (and P[1][1]
  // of its half height); orthographic projections keep w at 1.
  const float perUnit = 0.5f * std::max(std::abs(projection[0][0]) * pixels.x, std::abs(projection[1][1]) * pixels.y);
  const glm::mat4 viewProjection = projection * view;
  float widest = 0.f;
  for (std::uint32_t i = 0; i < b.instanceCount; ++i) {
    const glm::mat4& model = p.instances[b.firstInstance + i].model;
    const float scale = std::max(
        {glm::length(math::Vec3(model[0])), glm::length(math::Vec3(model[1])), glm::length(math::Vec3(model[2]))});
    const float w = (viewProjection * model[3]).w;
    if (w <= 0.f) continue;  // behind the eye: its visible part is nearer than its centre
    widest = std::max(widest, radius * scale * perUnit / std::max(w, 1e-3f));
  }
  return std::min(engine::Mesh::RoundedStepsFor(widest, kLodTolerancePixels), kMaxLodSteps);
}

// Triangles of a rounded box cut in `steps` equal steps: two a flat face, 2 x steps a strip of
// each of the 12 edges, steps^2 a corner.
std::size_t cutTriangles(int steps) {
  const auto n = static_cast<std::size_t>(steps);
  return 12 + 24 * n + 8 * n * n;
}

int fogModeOf(const Lighting& l, bool on) { return on && l.fog ? static_cast<int>(l.fogMode) : 0; }

}  // namespace

struct GlRenderer::Impl {
  // Compiled on first use; a variant that fails keeps id 0 and its draws are skipped.
  std::unordered_map<int, Program> meshPrograms, quadPrograms;
  GLuint instanceBuffer = 0;
  std::size_t instanceCapacity = 0;
  GLuint quadVao = 0, quadBuffer = 0;
  std::size_t quadCapacity = 0;
  GLuint white = 0;
  GLuint glyphs = 0;
  int glyphRows = 0;       // the glyph texture's height: a power of two of the atlas's rows
  float glyphScale = 1.f;  // the atlas's height over the texture's, exact as a power of two
  unsigned glyphRevision = 0;
  GLuint sheet = 0;       // the sprite sheet: a texture array of up to kSheetLayers square layers
  int sheetCapacity = 0;  // the layers it has room for, grown as textures come
  std::vector<SheetLayer> sheetLayers = std::vector<SheetLayer>(kSheetLayers);
  std::vector<GLint> sheetLayerOf;         // per sheet slot of the frame, its layer
  std::vector<std::uint8_t> sheetScratch;  // one layer's pixels with its smaller levels
  std::unordered_map<std::uint64_t, GpuMesh> meshes;
  std::unordered_map<const ui::Texture*, GpuTexture> textures;
  long frame = 0;

  // The picture: a multisampled target resolved into a plain one, or the plain one alone.
  GLuint msFbo = 0, msColor = 0, msDepth = 0;
  GLuint fbo = 0, color = 0, depth = 0;
  int width = 0, height = 0, samples = 0, bandHeight = 0;
  long sampleBudget = kDefaultSampleBudget;
  bool hasPicture = false;
  // A picture handed out a band at a time (renderInBands): the plain target holds one band,
  // each is given to `bandSink` from the top as it is drawn, and no picture is kept.
  bool streamed = false;
  const PictureBand* bandSink = nullptr;
  int bandRowsHanded = 0;
  bool bandSinkFailed = false;
  std::vector<std::uint8_t> bandPixels;
  // On a software rasteriser the calling thread bins the whole frame before the rasteriser's
  // threads start at the end of it; handing them the first large batch as soon as it is binned
  // lets them fill it while the rest is binned.
  bool flushEarly = false;

  // State tracking, to count and skip repeated changes.
  RenderStats* stats = nullptr;
  GLuint boundProgram = 0, boundVao = 0, boundTexture = 0;
  int blend = -1, depthTest = -1, depthWrite = -1, scissor = -1, cull = -1;
  GLenum frontFace = 0;

  void useProgram(GLuint p) {
    if (p == boundProgram) return;
    glUseProgram(p);
    boundProgram = p;
    ++stats->stateChanges;
  }
  void bindVao(GLuint v) {
    if (v == boundVao) return;
    glBindVertexArray(v);
    boundVao = v;
    ++stats->stateChanges;
  }
  void bindTexture(GLuint t) {
    if (t == boundTexture) return;
    glBindTexture(GL_TEXTURE_2D, t);
    boundTexture = t;
    ++stats->stateChanges;
  }
  void toggle(GLenum cap, int& state, bool on) {
    if (state == static_cast<int>(on)) return;
    if (on) {
      glEnable(cap);
    } else {
      glDisable(cap);
    }
    state = on;
    ++stats->stateChanges;
  }
  void setFrontFace(GLenum mode) {
    if (frontFace == mode) return;
    glFrontFace(mode);
    frontFace = mode;
    ++stats->stateChanges;
  }
  void setDepthWrite(bool on) {
    if (depthWrite == static_cast<int>(on)) return;
    glDepthMask(on ? GL_TRUE : GL_FALSE);
    depthWrite = on;
    ++stats->stateChanges;
  }
  void resetState() {
    boundProgram = boundVao = boundTexture = 0;
    blend = depthTest = depthWrite = scissor = cull = -1;
    frontFace = 0;
  }

  void releaseTarget() {
    const GLuint fbos[] = {msFbo, fbo};
    glDeleteFramebuffers(2, fbos);
    const GLuint rbs[] = {msColor, msDepth, depth};
    glDeleteRenderbuffers(3, rbs);
    glDeleteTextures(1, &color);
    msFbo = msColor = msDepth = fbo = color = depth = 0;
    hasPicture = false;
  }

  // The 3D scene's own target when it draws at a render scale other than 1: a plain colour
  // and depth target of the scaled size, and in front of it a multisampled one when asked for.
  GLuint sceneMsFbo = 0, sceneMsColor = 0, sceneMsDepth = 0;
  GLuint sceneFbo = 0, sceneColor = 0, sceneDepth = 0;
  int sceneWidth = 0, sceneHeight = 0, sceneSamples = 0;

  void releaseSceneTarget() {
    if (!sceneFbo && !sceneMsFbo) return;
    const GLuint fbos[] = {sceneMsFbo, sceneFbo};
    glDeleteFramebuffers(2, fbos);
    const GLuint rbs[] = {sceneMsColor, sceneMsDepth, sceneColor, sceneDepth};
    glDeleteRenderbuffers(4, rbs);
    sceneMsFbo = sceneMsColor = sceneMsDepth = sceneFbo = sceneColor = sceneDepth = 0;
    sceneWidth = sceneHeight = sceneSamples = 0;
  }

  static GLuint attach(GLenum attachment, GLenum format, int samples, int w, int h) {
    GLuint rb = 0;
    glGenRenderbuffers(1, &rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    if (samples > 1) {
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, w, h);
    } else {
      glRenderbufferStorage(GL_RENDERBUFFER, format, w, h);
    }
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, rb);
    return rb;
  }

  bool ensureSceneTarget(int w, int h, int wantSamples) {
    GLint maxSamples = 1;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    const int s = std::clamp(wantSamples, 1, std::max(1, maxSamples));
    if (w == sceneWidth && h == sceneHeight && s == sceneSamples && sceneFbo) return true;
    releaseSceneTarget();
    glGenFramebuffers(1, &sceneFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
    sceneColor = attach(GL_COLOR_ATTACHMENT0, GL_RGBA8, 1, w, h);
    if (s == 1) sceneDepth = attach(GL_DEPTH_STENCIL_ATTACHMENT, GL_DEPTH24_STENCIL8, 1, w, h);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (ok && s > 1) {
      glGenFramebuffers(1, &sceneMsFbo);
      glBindFramebuffer(GL_FRAMEBUFFER, sceneMsFbo);
      sceneMsColor = attach(GL_COLOR_ATTACHMENT0, GL_RGBA8, s, w, h);
      sceneMsDepth = attach(GL_DEPTH_STENCIL_ATTACHMENT, GL_DEPTH24_STENCIL8, s, w, h);
      ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!ok) {
      engine::logError("The renderer's scene target of {} x {} pixels cannot be made", w, h);
      releaseSceneTarget();
      return false;
    }
    sceneWidth = w, sceneHeight = h, sceneSamples = s;
    return true;
  }

  // The multisampled target holds `bandHeight` rows of the picture: all of them, or, for a
  // picture above the sample budget, a band; the scene then draws band by band, each resolved
  // into its rows of the plain target (the same picture for a fraction of the memory). A
  // streamed picture's plain target is one band too, at one sample as well.
  bool ensureTarget(int w, int h, int wantSamples, bool streamedPicture) {
    GLint maxSamples = 1;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    const int s = std::clamp(wantSamples, 1, std::max(1, maxSamples));
    int band = h;
    if (s > 1 || streamedPicture) {
      const long rowSamples = static_cast<long>(w) * s;
      // A streamed picture (a screenshot) always, in smaller bands: 540 x 960 in four, 4.1 MB.
      const long budget = streamedPicture                  ? sampleBudget / 4
                          : rowSamples * h <= sampleBudget ? sampleBudget
                                                           : sampleBudget / 2;
      const long rows = std::max(1L, budget / rowSamples);
      const long bands = (h + rows - 1) / rows;
      band = static_cast<int>((h + bands - 1) / bands);
    }
    if (w == width && h == height && s == samples && band == bandHeight && streamedPicture == streamed && fbo) {
      return true;
    }
    releaseTarget();
    width = w, height = h, samples = s, bandHeight = band, streamed = streamedPicture;
    const int plainRows = streamedPicture ? band : h;
    glGenTextures(1, &color);
    glBindTexture(GL_TEXTURE_2D, color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, plainRows, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    boundTexture = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    if (s == 1) {  // multisampled, the scene draws into its own target; the plain one is only resolved into
      glGenRenderbuffers(1, &depth);
      glBindRenderbuffer(GL_RENDERBUFFER, depth);
      glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, plainRows);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
    }
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (ok && s > 1) {
      glGenFramebuffers(1, &msFbo);
      glBindFramebuffer(GL_FRAMEBUFFER, msFbo);
      glGenRenderbuffers(1, &msColor);
      glBindRenderbuffer(GL_RENDERBUFFER, msColor);
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, s, GL_RGBA8, w, band);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msColor);
      glGenRenderbuffers(1, &msDepth);
      glBindRenderbuffer(GL_RENDERBUFFER, msDepth);
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, s, GL_DEPTH24_STENCIL8, w, band);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, msDepth);
      ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!ok) {
      engine::logError("The renderer's framebuffer of {} x {} pixels cannot be made", w, h);
      releaseTarget();
      width = height = samples = bandHeight = 0;
      streamed = false;
    }
    return ok;
  }

  // Rows [y, y + count) of the bound read framebuffer (GL rows, from the bottom) into `out`
  // from the top, opaque.
  static void readRows(int w, int y, int count, std::uint8_t* out) {
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, y, w, count, GL_RGBA, GL_UNSIGNED_BYTE, out);
    const std::size_t row = static_cast<size_t>(w) * 4;
    for (int r = 0; r < count / 2; ++r)
      std::swap_ranges(out + static_cast<size_t>(r) * row, out + static_cast<size_t>(r + 1) * row,
                       out + static_cast<size_t>(count - 1 - r) * row);
    const std::size_t bytes = row * static_cast<size_t>(count);
    for (std::size_t i = 3; i < bytes; i += 4) out[i] = 255;
  }

  // The band just drawn into the plain target's first `rows` rows, to the sink; `first` is
  // its first row from the top of the picture.
  void handBand(int rows, int first) {
    if (bandSinkFailed || !bandSink) return;
    bandPixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(rows) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    readRows(width, 0, rows, bandPixels.data());
    if ((*bandSink)(first, rows, bandPixels.data())) {
      bandRowsHanded += rows;
    } else {
      bandSinkFailed = true;
    }
  }

  GLuint uploadTexture(const ui::Texture& t, GLuint existing) {
    GLuint id = existing;
    if (!id) glGenTextures(1, &id);
    bindTexture(id);
    t.ensurePixels();
    const std::size_t bytes =
        static_cast<size_t>(std::max(1, t.width)) * static_cast<size_t>(std::max(1, t.height)) * 4;
    // A texture whose pixels do not cover its size (none, or a size changed after) uploads
    // what it has over transparent black.
    std::vector<std::uint8_t> padded;
    const std::uint8_t* rgba = t.rgba().data();
    if (t.rgba().size() != bytes) {
      padded.assign(bytes, 0);
      std::copy_n(t.rgba().begin(), std::min(bytes, t.rgba().size()), padded.begin());
      rgba = padded.data();
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, std::max(1, t.width), std::max(1, t.height), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 rgba);
    const GLint filter = t.bilinear ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, t.bilinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    const GLint wrap = t.clampEdges ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    if (t.bilinear) glGenerateMipmap(GL_TEXTURE_2D);
    return id;
  }

  // The glyph texture holds only the atlas's rows that glyphs have reached, and a blank row
  // under them, in a power of two of rows: the shader scales the atlas's coordinates by the
  // ratio of heights, which is then exact, so glyphs are sampled as from the whole atlas.
  void uploadGlyphs(GlyphAtlas& atlas) {
    static_assert((GlyphAtlas::kHeight & (GlyphAtlas::kHeight - 1)) == 0 && GlyphAtlas::kHeight % kFirstGlyphRows == 0);
    if (atlas.revision() == glyphRevision) return;
    bindTexture(glyphs);
    if (atlas.rows() >= glyphRows && glyphRows < GlyphAtlas::kHeight) {
      int rows = std::max(glyphRows, kFirstGlyphRows);
      while (rows <= atlas.rows() && rows < GlyphAtlas::kHeight) rows *= 2;
      glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, GlyphAtlas::kWidth, rows, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
      glyphRows = rows;
      glyphScale = static_cast<float>(GlyphAtlas::kHeight) / static_cast<float>(rows);
      engine::logDebug("Renderer: the glyph texture holds {} rows", rows);
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (atlas.rows() > 0)
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GlyphAtlas::kWidth, atlas.rows(), GL_RED, GL_UNSIGNED_BYTE,
                      atlas.pixels().data());
    glyphRevision = atlas.revision();
  }

  // The texture into the lower-left corner of a sheet layer, its last column and row carried
  // to the layer's edges (so sampling past the texture acts as clamping), with every smaller
  // level made on the CPU: a changed layer never redoes the others' levels.
  void uploadSheetLayer(const ui::Texture& t, int layer) {
    t.ensurePixels();
    const std::span<const std::uint8_t> pixels = t.rgba();
    constexpr int size = kSheetLayerSize;
    std::size_t total = 0;
    for (int l = 0; l < kSheetLevels; ++l) total += static_cast<std::size_t>(size >> l) * (size >> l) * 4;
    sheetScratch.resize(total);
    std::uint8_t* level = sheetScratch.data();
    const int w = std::min(t.width, size), h = std::min(t.height, size);
    for (int y = 0; y < size; ++y) {
      const int sy = std::min(y, h - 1);
      for (int x = 0; x < size; ++x) {
        const std::size_t src = (static_cast<std::size_t>(sy) * static_cast<std::size_t>(t.width) +
                                 static_cast<std::size_t>(std::min(x, w - 1))) *
                                4;
        std::uint8_t* p = level + (static_cast<std::size_t>(y) * size + static_cast<std::size_t>(x)) * 4;
        if (src + 4 <= pixels.size())
          std::copy_n(pixels.begin() + static_cast<std::ptrdiff_t>(src), 4, p);
        else
          std::fill_n(p, 4, std::uint8_t{0});
      }
    }
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D_ARRAY, sheet);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int l = 0; l < kSheetLevels; ++l) {
      const int side = size >> l;
      glTexSubImage3D(GL_TEXTURE_2D_ARRAY, l, 0, 0, layer, side, side, 1, GL_RGBA, GL_UNSIGNED_BYTE, level);
      if (l + 1 == kSheetLevels) break;
      std::uint8_t* next = level + static_cast<std::size_t>(side) * side * 4;
      const int half = side / 2;
      for (int y = 0; y < half; ++y) {
        for (int x = 0; x < half; ++x) {
          for (int k = 0; k < 4; ++k) {
            const auto at = [&](int px, int py) {
              return static_cast<int>(level[(static_cast<std::size_t>(py) * side + static_cast<std::size_t>(px)) * 4 +
                                            static_cast<std::size_t>(k)]);
            };
            const int sum = at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1);
            next[(static_cast<std::size_t>(y) * half + static_cast<std::size_t>(x)) * 4 + static_cast<std::size_t>(k)] =
                static_cast<std::uint8_t>((sum + 2) / 4);
          }
        }
      }
      level = next;
    }
    glActiveTexture(GL_TEXTURE0);
  }

  // Room for `layers` layers in the sheet (each level specified anew, so its contents go);
  // the layers in use are filled again from their textures.
  void resizeSheet(int layers) {
    sheetCapacity = layers;
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D_ARRAY, sheet);
    for (int l = 0; l < kSheetLevels; ++l) {
      glTexImage3D(GL_TEXTURE_2D_ARRAY, l, GL_RGBA8, kSheetLayerSize >> l, kSheetLayerSize >> l, layers, 0, GL_RGBA,
                   GL_UNSIGNED_BYTE, nullptr);
    }
    glActiveTexture(GL_TEXTURE0);
    for (int i = 0; i < layers; ++i) {
      SheetLayer& layer = sheetLayers[static_cast<std::size_t>(i)];
      if (const std::shared_ptr<const ui::Texture> t = layer.source.lock()) {
        uploadSheetLayer(*t, i);
        layer.revision = t->revision;
      } else {
        layer = SheetLayer{};
      }
    }
  }

  void bindSheet() {
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D_ARRAY, sheet);
    glActiveTexture(GL_TEXTURE0);
  }

  // Gives each sheet slot of the frame a layer: the one already holding its texture, else a
  // free one, else a new one while the sheet can grow, else the one unused longest (a frame
  // has at most as many slots as kSheetLayers). The sheet starts small and grows by
  // kSheetGrowth layers (a level's icons take about 20 of the 64, 2 of its 5.5 MB).
  void placeSheet(const FramePacket& packet) {
    sheetLayerOf.assign(packet.sheetTextures.size(), 0);
    for (std::size_t slot = 0; slot < packet.sheetTextures.size(); ++slot) {
      const std::shared_ptr<const ui::Texture>& t =
          packet.textures[static_cast<std::size_t>(packet.sheetTextures[slot])];
      int found = -1;
      for (int i = 0; i < sheetCapacity && found < 0; ++i) {
        const SheetLayer& l = sheetLayers[static_cast<std::size_t>(i)];
        if (l.key == t.get() && !l.source.expired() && l.source.lock() == t) found = i;
      }
      bool upload = found < 0;
      if (found < 0) {
        long oldest = frame;
        for (int i = 0; i < sheetCapacity; ++i) {
          const SheetLayer& l = sheetLayers[static_cast<std::size_t>(i)];
          const long used = l.source.expired() ? -1 : l.lastFrame;
          if (used < oldest) oldest = used, found = i;
        }
        if (oldest >= 0 && sheetCapacity < kSheetLayers) {  // no free layer: room for more
          found = sheetCapacity;
          resizeSheet(std::min(kSheetLayers, sheetCapacity + kSheetGrowth));
        }
      }
      if (found < 0) continue;  // cannot happen: slots are capped at the layer count
      SheetLayer& l = sheetLayers[static_cast<std::size_t>(found)];
      if (upload || l.revision != t->revision) {
        uploadSheetLayer(*t, found);
        l.source = t;
        l.key = t.get();
        l.revision = t->revision;
      }
      l.lastFrame = frame;
      sheetLayerOf[slot] = found;
    }
  }

  GLuint textureFor(int index, const FramePacket& packet) {
    if (index < 0) return white;
    const std::shared_ptr<const ui::Texture>& t = packet.textures[static_cast<size_t>(index)];
    GpuTexture& g = textures[t.get()];
    const bool same = !g.source.expired() && g.source.lock() == t;
    if (!same || g.revision != t->revision || !g.id) {
      g.id = uploadTexture(*t, g.id);
      g.source = t;
      g.revision = t->revision;
    }
    g.lastFrame = frame;
    return g.id;
  }

  // The GPU copy of a mesh, or with `steps` > 0 of its rounded box cut in that many steps
  // across each edge (a level of detail; the mesh's own triangles stay as they are).
  GpuMesh& meshFor(const engine::Mesh& mesh, int steps = 0) {
    GpuMesh& g = meshes[mesh.id() * kLodKeys + static_cast<std::uint64_t>(steps)];
    g.lastFrame = frame;
    if (g.vao && g.revision == mesh.revision()) return g;
    if (!g.vao) {
      glGenVertexArrays(1, &g.vao);
      glGenBuffers(1, &g.vbo);
      glGenBuffers(1, &g.ibo);
    }
    std::shared_ptr<engine::Mesh> cut;
    if (steps > 0 && mesh.roundedBox()) cut = engine::Mesh::RoundedCubeInSteps(*mesh.roundedBox(), steps);
    const engine::Mesh& m = cut ? *cut : mesh;
    bindVao(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.vertices().size() * sizeof(engine::Vertex)),
                 m.vertices().data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(m.indices().size() * sizeof(std::uint32_t)),
                 m.indices().data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(engine::Vertex),
                          reinterpret_cast<void*>(offsetof(engine::Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(engine::Vertex),
                          reinterpret_cast<void*>(offsetof(engine::Vertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(engine::Vertex),
                          reinterpret_cast<void*>(offsetof(engine::Vertex, uv)));
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
    for (GLuint i = 0; i < kInstanceVec4s; ++i) {
      glEnableVertexAttribArray(3 + i);
      glVertexAttribPointer(3 + i, 4, GL_FLOAT, GL_FALSE, sizeof(MeshInstance),
                            reinterpret_cast<void*>(static_cast<std::size_t>(i) * sizeof(math::Vec4)));
      glVertexAttribDivisor(3 + i, 1);
    }
    g.indexCount = static_cast<GLsizei>(m.indices().size());
    g.revision = mesh.revision();
    return g;
  }

  const Program& program(bool quad, int variant, std::string& error) {
    auto& programs = quad ? quadPrograms : meshPrograms;
    if (auto it = programs.find(variant); it != programs.end()) return it->second;
    Program& p = programs[variant];
    p.id = quad ? link(kQuadVertex, kQuadFragment, quadDefines(variant), error)
                : link(kMeshVertex, kMeshFragment, meshDefines(variant), error);
    if (!p.id) return p;
    engine::logDebug("Renderer: {} shader variant {} compiled", quad ? "quad" : "mesh", variant);
    p.locate();
    if (quad) {
      glUseProgram(p.id);
      glUniform1i(p.texture, 0);
      glUniform1i(p.glyphs, 1);
      glUniform1i(p.sheet, 2);
      glUseProgram(boundProgram);
    }
    return p;
  }
  const Program& program(bool quad, int variant) {
    std::string error;
    const Program& p = program(quad, variant, error);
    if (!error.empty())
      engine::logError("The renderer's {} shader variant {} fails: {}", quad ? "quad" : "mesh", variant, error);
    return p;
  }

  void setFog(const Program& p, const Lighting& l) {
    glUniform3f(p.fogParams, l.fogStart, l.fogEnd, l.fogDensity);
    glUniform3f(p.fogColor, l.fogColor.r, l.fogColor.g, l.fogColor.b);
  }

  // `first` is where the list's vertices start in the quad buffer; `bandY` the first row of
  // the band being drawn (clips are in picture rows).
  // Each batch draws with the quad variant of its sources, which gets the pass's matrices, fog
  // and sheet layers when it is bound.
  void drawQuads(const QuadBatch* batches, std::size_t count, const FramePacket& packet, float clipScale,
                 std::uint32_t first, int bandY, const glm::mat4& view, const glm::mat4& projection, bool fog) {
    const int fogMode = fogModeOf(packet.lighting, fog);
    const Program* current = nullptr;
    for (std::size_t i = 0; i < count; ++i) {
      const QuadBatch& b = batches[i];
      if (b.vertexCount == 0) continue;
      const Program& p = program(true, quadVariant(fogMode, b.sources ? b.sources : kUsesEverySource));
      if (!p.id) continue;
      if (&p != current) {
        current = &p;
        useProgram(p.id);
        glUniformMatrix4fv(p.view, 1, GL_FALSE, glm::value_ptr(view));
        glUniformMatrix4fv(p.projection, 1, GL_FALSE, glm::value_ptr(projection));
        setFog(p, packet.lighting);
        if (p.glyphScale >= 0) glUniform1f(p.glyphScale, glyphScale);
        if (!sheetLayerOf.empty())
          glUniform1iv(p.sheetLayer, static_cast<GLsizei>(sheetLayerOf.size()), sheetLayerOf.data());
      }
      if (b.clip) {
        toggle(GL_SCISSOR_TEST, scissor, true);
        const math::Rect& c = *b.clip;
        glScissor(static_cast<GLint>(c.x * clipScale), static_cast<GLint>(c.y * clipScale) - bandY,
                  static_cast<GLsizei>(std::max(0.f, c.width * clipScale + 0.5f)),
                  static_cast<GLsizei>(std::max(0.f, c.height * clipScale + 0.5f)));
        ++stats->stateChanges;
      } else {
        toggle(GL_SCISSOR_TEST, scissor, false);
      }
      bindTexture(textureFor(b.texture, packet));
      glDrawArrays(GL_TRIANGLES, static_cast<GLint>(first + b.firstVertex), static_cast<GLsizei>(b.vertexCount));
      ++stats->drawCalls;
      stats->triangles += static_cast<int>(b.vertexCount / 3);
    }
  }

  void uploadQuads(const std::vector<QuadVertex>& world, const std::vector<QuadVertex>& ui) {
    if (world.empty() && ui.empty()) return;
    bindVao(quadVao);
    glBindBuffer(GL_ARRAY_BUFFER, quadBuffer);
    const std::size_t worldBytes = world.size() * sizeof(QuadVertex);
    const std::size_t bytes = worldBytes + ui.size() * sizeof(QuadVertex);
    if (bytes > quadCapacity) quadCapacity = std::max(bytes, quadCapacity * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quadCapacity), nullptr, GL_STREAM_DRAW);  // orphan
    if (!world.empty()) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(worldBytes), world.data());
    if (!ui.empty())
      glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(worldBytes), static_cast<GLsizeiptr>(bytes - worldBytes),
                      ui.data());
    stats->vertices += static_cast<int>(world.size() + ui.size());
  }

  // Drops GPU copies that no frame has used for a while.
  void evict() {
    constexpr long kKeepFrames = 600;
    for (auto it = meshes.begin(); it != meshes.end();) {
      if (frame - it->second.lastFrame > kKeepFrames) {
        glDeleteVertexArrays(1, &it->second.vao);
        glDeleteBuffers(1, &it->second.vbo);
        glDeleteBuffers(1, &it->second.ibo);
        if (boundVao == it->second.vao) boundVao = 0;
        it = meshes.erase(it);
      } else {
        ++it;
      }
    }
    for (auto it = textures.begin(); it != textures.end();) {
      if (frame - it->second.lastFrame > kKeepFrames || it->second.source.expired()) {
        glDeleteTextures(1, &it->second.id);
        if (boundTexture == it->second.id) boundTexture = 0;
        it = textures.erase(it);
      } else {
        ++it;
      }
    }
  }
};

GlRenderer::GlRenderer() : impl_(std::make_unique<Impl>()) {}

std::unique_ptr<GlRenderer> GlRenderer::create(std::string& error) {
  [[maybe_unused]] const DriverAllocations driver;
  std::unique_ptr<GlRenderer> r(new GlRenderer());
  Impl& g = *r->impl_;
  g.stats = &r->stats_;
  // The variants a plain level draws with, made now so a context that cannot run them fails here.
  for (const bool rounded : {false, true})
    if (!g.program(false, meshVariant(0, 2, false, rounded), error).id) return nullptr;
  if (const auto* name = glGetString(GL_RENDERER))
    g.flushEarly = isSoftwareRasteriser(reinterpret_cast<const char*>(name));
  if (!g.program(true, quadVariant(0, kUsesEverySource), error).id) return nullptr;
  glGenBuffers(1, &g.instanceBuffer);
  glGenVertexArrays(1, &g.quadVao);
  glGenBuffers(1, &g.quadBuffer);
  glBindVertexArray(g.quadVao);
  glBindBuffer(GL_ARRAY_BUFFER, g.quadBuffer);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(QuadVertex),
                        reinterpret_cast<void*>(offsetof(QuadVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(QuadVertex),
                        reinterpret_cast<void*>(offsetof(QuadVertex, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(QuadVertex),
                        reinterpret_cast<void*>(offsetof(QuadVertex, color)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, sizeof(QuadVertex),
                        reinterpret_cast<void*>(offsetof(QuadVertex, source)));
  glBindVertexArray(0);

  const std::uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &g.white);
  glBindTexture(GL_TEXTURE_2D, g.white);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glGenTextures(1, &g.glyphs);
  glBindTexture(GL_TEXTURE_2D, g.glyphs);
  g.glyphRows = kFirstGlyphRows;
  g.glyphScale = static_cast<float>(GlyphAtlas::kHeight) / static_cast<float>(g.glyphRows);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, GlyphAtlas::kWidth, g.glyphRows, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D, 0);
  g.glyphRevision = ~0u;
  glGenTextures(1, &g.sheet);
  g.resizeSheet(kSheetGrowth);
  glBindTexture(GL_TEXTURE_2D_ARRAY, g.sheet);
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_BASE_LEVEL, 0);
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAX_LEVEL, kSheetLevels - 1);
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
  glUseProgram(0);
  if (glGetError() != GL_NO_ERROR) {
    error = "the renderer's buffers and textures cannot be made";
    return nullptr;
  }
  return r;
}

GlRenderer::~GlRenderer() {
  Impl& g = *impl_;
  for (auto& [id, m] : g.meshes) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
  }
  for (auto& [p, t] : g.textures) glDeleteTextures(1, &t.id);
  glDeleteTextures(1, &g.white);
  glDeleteTextures(1, &g.glyphs);
  glDeleteTextures(1, &g.sheet);
  glDeleteBuffers(1, &g.instanceBuffer);
  glDeleteBuffers(1, &g.quadBuffer);
  glDeleteVertexArrays(1, &g.quadVao);
  for (auto* programs : {&g.meshPrograms, &g.quadPrograms})
    for (auto& [variant, p] : *programs) glDeleteProgram(p.id);
  g.releaseTarget();
  g.releaseSceneTarget();
}

void GlRenderer::render(engine::Scene& scene, int width, int height) {
  Impl& g = *impl_;
  stats_ = {};
  ++g.frame;
  // A frame that draws nothing leaves no picture: the last frame's is not this one's.
  g.hasPicture = false;
  if (width <= 0 || height <= 0) return;
  collector_.collect(scene, width, height, packet_);
  const FramePacket& p = packet_;
  // The picture is the screen's size; the 3D scene is drawn at the render scale (within the
  // limits set for this renderer) and, when that is not 1, scaled into the picture before the
  // UI goes over it at the screen's own resolution.
  const int samples = std::clamp(p.msaaSamples, 1, std::max(1, limit_.maxSamples));
  const float sceneScale = std::clamp(std::min(p.renderScale, limit_.maxRenderScale), 0.25f, 2.f);
  const bool scaled = std::abs(sceneScale - 1.f) > 1e-3f;
  const int w = width, h = height;
  [[maybe_unused]] const DriverAllocations driver;
  // Only a picture drawn in one go at the render scale of 1 streams (the scaled scene is
  // blitted into the whole picture); renderInBands hands the others out once drawn.
  if (!g.ensureTarget(w, h, scaled ? 1 : samples, g.bandSink && !scaled)) return;
  const int sw = std::max(1, static_cast<int>(static_cast<float>(w) * sceneScale + 0.5f));
  const int sh = std::max(1, static_cast<int>(static_cast<float>(h) * sceneScale + 0.5f));
  if (!scaled) {
    g.releaseSceneTarget();
  } else if (!g.ensureSceneTarget(sw, sh, samples)) {
    return;
  }
  g.resetState();
  glDisable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDepthFunc(GL_LEQUAL);
  glActiveTexture(GL_TEXTURE0);

  // The glyph atlas on unit 1 and the sprite sheet on unit 2 serve every quad batch; unit 0
  // takes each batch's own texture.
  g.uploadGlyphs(collector_.glyphs());
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, g.glyphs);
  glActiveTexture(GL_TEXTURE0);
  g.placeSheet(p);
  g.bindSheet();

  // Instances of every camera in one upload; each batch points at its range.
  glBindBuffer(GL_ARRAY_BUFFER, g.instanceBuffer);
  const std::size_t instanceBytes = p.instances.size() * sizeof(MeshInstance);
  if (instanceBytes > g.instanceCapacity) g.instanceCapacity = std::max(instanceBytes, g.instanceCapacity * 2);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(std::max<std::size_t>(g.instanceCapacity, 64)), nullptr,
               GL_STREAM_DRAW);
  if (instanceBytes) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(instanceBytes), p.instances.data());

  // The world quads of every camera and then the UI's go up in one buffer.
  g.uploadQuads(p.worldVertices, p.uiVertices);
  const auto uiOffset = static_cast<std::uint32_t>(p.worldVertices.size());

  // The cameras into the bound target, whose clip space is the picture's mapped by `toBand`
  // (the band of rows from y0 being drawn).
  const glm::vec2 scenePixels(static_cast<float>(scaled ? sw : w), static_cast<float>(scaled ? sh : h));
  const auto drawCameras = [&](const glm::mat4& toBand, int y0) {
    bool flushed = !g.flushEarly;
    for (const CameraPass& pass : p.cameras) {
      const glm::mat4 projection = toBand * pass.projection;
      if (pass.clearFlags == engine::CameraClearFlags::SolidColor) {
        g.setDepthWrite(true);
        glClearColor(pass.background.r, pass.background.g, pass.background.b, 1.f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      } else if (pass.clearFlags == engine::CameraClearFlags::Depth) {
        g.setDepthWrite(true);
        glClear(GL_DEPTH_BUFFER_BIT);
      }
      g.toggle(GL_DEPTH_TEST, g.depthTest, true);
      const Lighting& l = p.lighting;
      if (pass.meshBatchCount) {
        const Program* current = nullptr;
        for (std::uint32_t i = 0; i < pass.meshBatchCount; ++i) {
          const MeshBatch& b = p.meshBatches[pass.firstMeshBatch + i];
          const int lighting = b.material->shader() == engine::ShaderKind::Lit ? (l.hasLight ? 2 : 1) : 0;
          // A rounded box in fewer triangles than its own, when its size on screen allows.
          const int steps = drawsRounded(*b.mesh) ? roundedSteps(p, b, pass.view, pass.projection, scenePixels) : 0;
          const bool rounded = steps > 0 && cutTriangles(steps) < b.mesh->indices().size() / 3;
          const Program& prog = g.program(false, meshVariant(fogModeOf(l, true), lighting, b.occluded, rounded));
          if (!prog.id) continue;
          if (&prog != current) {
            current = &prog;
            g.useProgram(prog.id);
            glUniformMatrix4fv(prog.view, 1, GL_FALSE, glm::value_ptr(pass.view));
            glUniformMatrix4fv(prog.projection, 1, GL_FALSE, glm::value_ptr(projection));
            glUniform3f(prog.ambient, l.ambient.r, l.ambient.g, l.ambient.b);
            glUniform3f(prog.lightDirection, l.lightDirection.x, l.lightDirection.y, l.lightDirection.z);
            glUniform3f(prog.lightColor, l.lightColor.r, l.lightColor.g, l.lightColor.b);
            glUniform3f(prog.cameraPosition, pass.position.x, pass.position.y, pass.position.z);
            g.setFog(prog, l);
          }
          const bool transparent = b.material->transparent();
          // Opaque meshes are closed or seen from the front: faces turned away are not
          // rasterised (fronts wind clockwise, as the engine's meshes are built; mirrored
          // instances the other way). Transparent ones show their far side through the near.
          g.toggle(GL_CULL_FACE, g.cull, !transparent);
          if (!transparent) g.setFrontFace(b.mirrored ? GL_CCW : GL_CW);
          g.toggle(GL_BLEND, g.blend, transparent);
          g.setDepthWrite(!transparent);
          GpuMesh& m = g.meshFor(*b.mesh, rounded ? steps : 0);
          g.bindVao(m.vao);
          // Point the instance attributes at this batch's range.
          glBindBuffer(GL_ARRAY_BUFFER, g.instanceBuffer);
          const std::size_t base = static_cast<std::size_t>(b.firstInstance) * sizeof(MeshInstance);
          for (GLuint a = 0; a < kInstanceVec4s; ++a) {
            glVertexAttribPointer(3 + a, 4, GL_FLOAT, GL_FALSE, sizeof(MeshInstance),
                                  reinterpret_cast<void*>(base + static_cast<std::size_t>(a) * sizeof(math::Vec4)));
          }
          glUniform1f(prog.smoothness, b.material->smoothness());
          if (rounded) {
            const engine::RoundedBoxShape& shape = *b.mesh->roundedBox();
            const math::Vec3 inner = shape.inner();
            glUniform4f(prog.roundedBox, inner.x, inner.y, inner.z, shape.radius);
          }
          glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr,
                                  static_cast<GLsizei>(b.instanceCount));
          ++stats_.drawCalls;
          const int triangles = m.indexCount / 3 * static_cast<int>(b.instanceCount);
          stats_.triangles += triangles;
          stats_.instances += static_cast<int>(b.instanceCount);
          if (!flushed && !transparent && triangles >= kEarlyFlushTriangles) {
            glFlush();
            flushed = true;
          }
        }
      }
      g.toggle(GL_CULL_FACE, g.cull, false);  // sprites and text face either way
      if (pass.quadBatchCount) {
        g.toggle(GL_BLEND, g.blend, true);
        g.setDepthWrite(false);
        g.bindVao(g.quadVao);
        g.drawQuads(&p.worldBatches[pass.firstQuadBatch], pass.quadBatchCount, p, 1.f, 0, y0, pass.view, projection,
                    true);
      }
    }
  };
  const auto drawUi = [&](const glm::mat4& toBand, int y0) {
    if (!p.uiBatches.empty()) {
      const glm::mat4 identity(1.f);
      const glm::mat4 ortho =
          toBand * glm::ortho(0.f, static_cast<float>(width), 0.f, static_cast<float>(height), -1.f, 1.f);
      g.toggle(GL_DEPTH_TEST, g.depthTest, false);
      g.toggle(GL_BLEND, g.blend, true);
      g.setDepthWrite(false);
      g.bindVao(g.quadVao);
      g.drawQuads(p.uiBatches.data(), p.uiBatches.size(), p, 1.f, uiOffset, y0, identity, ortho, false);
    }
    g.toggle(GL_SCISSOR_TEST, g.scissor, false);
    g.setDepthWrite(true);
  };
  const auto clearTarget = [&] {
    g.toggle(GL_SCISSOR_TEST, g.scissor, false);
    g.setDepthWrite(true);
    glClearColor(p.clearColor.r, p.clearColor.g, p.clearColor.b, 1.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  };

  if (scaled) {
    glBindFramebuffer(GL_FRAMEBUFFER, g.sceneMsFbo ? g.sceneMsFbo : g.sceneFbo);
    glViewport(0, 0, sw, sh);
    clearTarget();
    drawCameras(glm::mat4(1.f), 0);
    if (g.sceneMsFbo) {
      glBindFramebuffer(GL_READ_FRAMEBUFFER, g.sceneMsFbo);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, g.sceneFbo);
      glBlitFramebuffer(0, 0, sw, sh, 0, 0, sw, sh, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, g.sceneFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, g.fbo);
    glBlitFramebuffer(0, 0, sw, sh, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, g.fbo);
    glViewport(0, 0, w, h);
    drawUi(glm::mat4(1.f), 0);
  } else {
    const int bands = g.msFbo || g.streamed ? (h + g.bandHeight - 1) / g.bandHeight : 1;
    for (int i = 0; i < bands && !g.bandSinkFailed; ++i) {
      // A streamed picture goes out from its top row, so its bands are drawn from the top.
      const int band = g.streamed ? bands - 1 - i : i;
      const int y0 = band * g.bandHeight;
      const int rows = std::min(g.bandHeight, h - y0);
      const int targetY = g.streamed ? 0 : y0;  // where the band's rows go in the plain target
      // Clip space of the whole picture to that of the band's rows.
      glm::mat4 toBand(1.f);
      toBand[1][1] = static_cast<float>(h) / static_cast<float>(rows);
      toBand[3][1] = static_cast<float>(h - 2 * y0 - rows) / static_cast<float>(rows);
      glBindFramebuffer(GL_FRAMEBUFFER, g.msFbo ? g.msFbo : g.fbo);
      glViewport(0, 0, w, rows);
      clearTarget();
      drawCameras(toBand, y0);
      drawUi(toBand, y0);
      if (g.msFbo) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, g.msFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, g.fbo);
        glBlitFramebuffer(0, 0, w, rows, 0, targetY, w, targetY + rows, GL_COLOR_BUFFER_BIT, GL_NEAREST);
      }
      if (g.streamed) g.handBand(rows, h - y0 - rows);
    }
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glBindVertexArray(0);
  g.hasPicture = !g.streamed;
  if (g.frame % 120 == 0) g.evict();
}

void GlRenderer::limitQuality(const QualityLimit& limit) {
  limit_.maxSamples = std::max(1, limit.maxSamples);
  limit_.maxRenderScale = std::clamp(limit.maxRenderScale, 0.25f, 2.f);
}

bool isSoftwareRasteriser(std::string_view glRenderer) {
  std::string name(glRenderer);
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  for (const char* software : {"llvmpipe", "softpipe", "swrast", "software rasterizer"})
    if (name.find(software) != std::string::npos) return true;
  return false;
}

void keepFreedHeapForReuse() {
#ifdef __GLIBC__
  mallopt(M_TRIM_THRESHOLD, 32 << 20);
#endif
}

QualityLimit windowQualityLimit(std::string_view glRenderer) {
  if (!isSoftwareRasteriser(glRenderer)) return {};
  return {1, 1.f};
}

void GlRenderer::setSampleBudget(long samples) { impl_->sampleBudget = std::max(1L, samples); }

bool GlRenderer::capture(Image& out) {
  const Impl& g = *impl_;
  if (!g.hasPicture) return false;
  out.width = g.width;
  out.height = g.height;
  out.pixels.resize(static_cast<size_t>(g.width) * static_cast<size_t>(g.height) * 4);
  return captureRows(0, g.height, out.pixels.data());
}

bool GlRenderer::pictureSize(int& width, int& height) const {
  const Impl& g = *impl_;
  if (!g.hasPicture) return false;
  width = g.width;
  height = g.height;
  return true;
}

bool GlRenderer::captureRows(int first, int count, std::uint8_t* out) {
  const Impl& g = *impl_;
  if (!g.hasPicture || first < 0 || count <= 0 || count > g.height - first) return false;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, g.fbo);
  // GL rows run from the bottom; pictures from the top.
  Impl::readRows(g.width, g.height - first - count, count, out);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  return true;
}

bool GlRenderer::renderInBands(engine::Scene& scene, int width, int height, const PictureBand& band) {
  Impl& g = *impl_;
  if (!band || width <= 0 || height <= 0) return false;
  g.bandSink = &band;
  g.bandRowsHanded = 0;
  g.bandSinkFailed = false;
  render(scene, width, height);
  const bool streamedAll = g.streamed && g.bandRowsHanded == height;
  const bool failed = g.bandSinkFailed || (g.streamed && !streamedAll);
  g.bandSink = nullptr;
  std::vector<std::uint8_t>().swap(g.bandPixels);
  if (failed) return false;
  if (streamedAll) return true;
  // Drawn whole (a scaled scene): handed out from the picture, a band of its rows at a time.
  int w = 0, h = 0;
  if (!pictureSize(w, h) || w != width || h != height) return false;
  constexpr int kRows = 64;
  std::vector<std::uint8_t> rows(static_cast<std::size_t>(w) * kRows * 4);
  for (int first = 0; first < h; first += kRows) {
    const int count = std::min(kRows, h - first);
    if (!captureRows(first, count, rows.data()) || !band(first, count, rows.data())) return false;
  }
  return true;
}

bool GlRenderer::bindPicture(int& width, int& height) {
  Impl& g = *impl_;
  if (!g.hasPicture) return false;
  glBindFramebuffer(GL_FRAMEBUFFER, g.fbo);
  glViewport(0, 0, g.width, g.height);
  width = g.width;
  height = g.height;
  return true;
}

void GlRenderer::unbindPicture() { glBindFramebuffer(GL_FRAMEBUFFER, 0); }

void GlRenderer::present(int drawableWidth, int drawableHeight, int offsetX, int offsetY) {
  Impl& g = *impl_;
  if (!g.hasPicture || drawableWidth <= 0 || drawableHeight <= 0) return;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, g.fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glViewport(0, 0, drawableWidth, drawableHeight);
  if (offsetX != 0 || offsetY != 0) {
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.f, 0.f, 0.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  glBlitFramebuffer(0, 0, g.width, g.height, offsetX, offsetY, drawableWidth + offsetX, drawableHeight + offsetY,
                    GL_COLOR_BUFFER_BIT,
                    g.width == drawableWidth && g.height == drawableHeight ? GL_NEAREST : GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

}  // namespace render
