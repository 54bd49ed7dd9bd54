#include "app/window/SceneRenderer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Engine.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Texture2D.h"
#include "platform/outline/Outline.h"

namespace app {

namespace {

// Lighting is worked out per pixel: diffuse sun with a filtered shadow, a sky-to-ground ambient
// and a highlight whose size and strength follow the material's smoothness. Fog is worked out
// per vertex (its exponential would be the costliest line of the fragment shader on a software
// renderer) from the view depth, and interpolated: over the workshop's distances the curve is
// smooth enough for that.
//
// A software renderer (a browser's WebGL often is one) runs every line of the fragment shader
// for every pixel, so that shader holds only what changes from pixel to pixel: the highlight's
// exponent and strength come with the draw unless a rust mask sets the gloss per texel (its own
// variant), the vector to the eye comes from the vertices (it is linear in the position), the
// ambient comes as its middle and half span, the shadow map's reach is in its matrix (shadows
// off: every point lies beyond it), and back faces are culled, so the normal never turns. The
// browser's renderer reads a uniform in a fragment shader as a bounds-checked load from a
// buffer, component by component and pixel by pixel, so the draw's and the frame's values reach
// the fragment shader as flat varyings instead: the vertex shader reads them once per vertex,
// and a flat varying costs a pixel only a copy.
const char* kLitVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
uniform mat4 uViewProj;
uniform mat4 uModel;
uniform mat4 uShadowMatrix;
uniform vec3 uEye;
uniform vec4 uFog;
uniform vec4 uColor;
uniform vec3 uEmission;
// The frame's: the direction to the sun, its colour, the ambient's middle and half span
// between ground and sky, and the fog's colour.
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uAmbient[2];
uniform vec3 uFogColor;
out vec3 vNormal;
out vec3 vView;
out vec3 vShadow;
out float vFog;
flat out vec4 fColor;
flat out vec3 fEmission;
flat out vec3 fToLight;
flat out vec3 fLightColor;
flat out vec3 fAmbientMiddle;
flat out vec3 fAmbientSpan;
flat out vec3 fFogColor;
#ifdef RUST
// The look's smoothness under a mask whose opaque texels are rust and whose half-transparent
// ones are metal the sander laid bare.
uniform float uGloss;
flat out float fGloss;
#else
// The highlight's exponent and strength for the draw's smoothness.
uniform vec2 uHighlight;
flat out vec2 fHighlight;
#endif
#ifdef TEXTURED
layout(location = 2) in vec2 aUv;
uniform vec4 uTexST;
out vec2 vUv;
#endif
#ifdef OVERLAID
uniform vec4 uOverlayColor;
flat out vec4 fOverlayColor;
#endif
invariant gl_Position;
void main() {
  vec4 world = uModel * vec4(aPos, 1.0);
  vNormal = mat3(uModel) * aNormal;
  vView = uEye - world.xyz;
#ifdef TEXTURED
  vUv = aUv * uTexST.xy + uTexST.zw;
#endif
  vShadow = (uShadowMatrix * world).xyz;
  gl_Position = uViewProj * world;
  // Linear fog as depth * x + y (x = 0, y = 1 for none), exponential as exp(-(depth * z)^w)
  // with w = 1 or 2 (z = 0 for none): one formula for every mode.
  float depth = gl_Position.w;
  float e = depth * uFog.z;
  vFog = clamp(depth * uFog.x + uFog.y, 0.0, 1.0) * exp(-(uFog.w > 1.5 ? e * e : e));
  fColor = uColor;
  fEmission = uEmission;
  fToLight = uToLight;
  fLightColor = uLightColor;
  fAmbientMiddle = uAmbient[0];
  fAmbientSpan = uAmbient[1];
  fFogColor = uFogColor;
#ifdef RUST
  fGloss = uGloss;
#else
  fHighlight = uHighlight;
#endif
#ifdef OVERLAID
  fOverlayColor = uOverlayColor;
#endif
}
)";

const char* kLitFragment = R"(
precision highp float;
precision highp sampler2DShadow;
in vec3 vNormal;
in vec3 vView;
in vec3 vShadow;
in float vFog;
flat in vec4 fColor;
flat in vec3 fEmission;
flat in vec3 fToLight;
flat in vec3 fLightColor;
flat in vec3 fAmbientMiddle;
flat in vec3 fAmbientSpan;
flat in vec3 fFogColor;
uniform sampler2DShadow uShadowMap;
#ifdef RUST
flat in float fGloss;
#else
flat in vec2 fHighlight;
#endif
#ifdef TEXTURED
in vec2 vUv;
uniform sampler2D uTex;
#endif
#ifdef OVERLAID
flat in vec4 fOverlayColor;
#endif
out vec4 frag;
void main() {
  vec3 n = vNormal * inversesqrt(dot(vNormal, vNormal));
#if defined(OVERLAID)
  // The look with its overlay laid over it by the overlay's alpha, lit once.
  vec4 texel = fOverlayColor * texture(uTex, vUv);
  vec4 base = vec4(mix(fColor.rgb, texel.rgb, texel.a), fColor.a);
#elif defined(TEXTURED)
  vec4 texel = texture(uTex, vUv);
  vec4 base = fColor * texel;
#else
  vec4 base = fColor;
#endif
#ifdef RUST
  float gloss = texel.a > 0.49 ? 0.04 + 0.1 * (1.0 - texel.a) : 0.85;
#ifdef OVERLAID
  gloss = mix(fGloss, gloss, texel.a);
#endif
  float power = exp2(2.0 + 7.0 * gloss);
  vec2 highlight = vec2(power, gloss * gloss * (power + 8.0) * 0.04);
#else
  vec2 highlight = fHighlight;
#endif
  vec3 l = fToLight;
  float lit = max(dot(n, l), 0.0);
  // The hardware compares the four nearest texels and blends them: a filtered edge.
  float shadow = (lit > 0.0 && vShadow.z < 1.0) ? texture(uShadowMap, vShadow) : 1.0;
  vec3 halfway = l + vView * inversesqrt(dot(vView, vView));
  float facing = max(dot(n, halfway) * inversesqrt(dot(halfway, halfway)), 0.0);
  float spec = pow(facing, highlight.x) * highlight.y;
  vec3 ambient = fAmbientMiddle + fAmbientSpan * n.y;
  vec3 c = base.rgb * (ambient + fLightColor * (lit * shadow)) +
           fLightColor * (spec * shadow) + fEmission;
  frag = vec4(mix(fFogColor, c, vFog), base.a);
}
)";

// Shadow casters: depth only, seen from the sun.
const char* kDepthVertex = R"(#version 300 es
layout(location = 0) in vec3 aPos;
uniform mat4 uViewProj;
uniform mat4 uModel;
void main() { gl_Position = uViewProj * (uModel * vec4(aPos, 1.0)); }
)";

const char* kDepthFragment = R"(#version 300 es
precision mediump float;
void main() {}
)";

// Outlines: the mesh pushed out along its normals, in one colour. The push grows with the view
// depth so the outline keeps its width in pixels near and far (uExtrude: world units per unit of
// depth). The colour reaches the pixels flat, as the lit shader's values do.
const char* kFlatVertex = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
uniform mat4 uViewProj;
uniform mat4 uModel;
uniform float uExtrude;
uniform vec4 uColor;
flat out vec4 fColor;
invariant gl_Position;
void main() {
  vec4 w = uModel * vec4(aPos, 1.0);
  float depth = max((uViewProj * w).w, 0.0);
  w.xyz += normalize(mat3(uModel) * aNormal) * (uExtrude * depth);
  gl_Position = uViewProj * w;
  fColor = uColor;
}
)";

const char* kFlatFragment = R"(#version 300 es
precision mediump float;
flat in vec4 fColor;
out vec4 frag;
void main() { frag = fColor; }
)";

// Particles: one instanced draw of small cubes (a droplet reads as one from any side).
const char* kParticleVertex = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 3) in vec4 iPosSize;
layout(location = 4) in vec4 iColor;
uniform mat4 uViewProj;
out vec4 vColor;
void main() {
  vColor = iColor;
  gl_Position = uViewProj * vec4(iPosSize.xyz + aPos * iPosSize.w, 1.0);
}
)";

const char* kParticleFragment = R"(#version 300 es
precision mediump float;
in vec4 vColor;
out vec4 frag;
void main() { frag = vColor; }
)";

// The carried tool sits a few tenths of a metre from the lens; its pass uses a near plane well
// inside that and a short far plane for depth precision.
constexpr float kViewModelNear = 0.01f;
constexpr float kViewModelFar = 50.0f;

// The shadow map's size in texels and the square of the world round the view it covers.
constexpr int kShadowSize = 1024;
constexpr float kShadowReach = 11.0f;
// Looks rougher than this under an overlay are worn ones (the rust stage).
constexpr float kRoughLook = 0.2f;

void SetMatrix(GLint location, const engine::Matrix4x4& m) {
  glUniformMatrix4fv(location, 1, GL_TRUE, &m.m[0][0]);
}

// Whether the mesh's bounding sphere lies wholly outside one of the six planes of the view
// (those of clip space, -w <= x, y, z <= w, taken back through `viewProj`). Anything that may
// touch the view is kept.
bool OutsideView(const engine::Matrix4x4& viewProj, const engine::Matrix4x4& model,
                 const engine::Vector3& centre, float radius) {
  const engine::Vector3 c = model.MultiplyPoint(centre);
  float scale = 0;
  for (int col = 0; col < 3; ++col)
    scale = std::max(
        scale, engine::Vector3{model.m[0][col], model.m[1][col], model.m[2][col]}.magnitude());
  const float reach = radius * scale;
  const auto& m = viewProj.m;
  for (int axis = 0; axis < 3; ++axis)
    for (const float side : {1.0f, -1.0f}) {
      const engine::Vector3 n{m[3][0] + side * m[axis][0], m[3][1] + side * m[axis][1],
                              m[3][2] + side * m[axis][2]};
      const float d = m[3][3] + side * m[axis][3];
      const float length = n.magnitude();
      if (length > 0 && (engine::Vector3::Dot(n, c) + d) / length < -reach) return true;
    }
  return false;
}

float Determinant3(const engine::Matrix4x4& m) {
  return m.m[0][0] * (m.m[1][1] * m.m[2][2] - m.m[1][2] * m.m[2][1]) -
         m.m[0][1] * (m.m[1][0] * m.m[2][2] - m.m[1][2] * m.m[2][0]) +
         m.m[0][2] * (m.m[1][0] * m.m[2][1] - m.m[1][1] * m.m[2][0]);
}

}  // namespace

bool SceneRenderer::LitProgram::Build(const char* variant, std::string& error) {
  const std::string header = std::string("#version 300 es\n") + variant;
  if (!shader.Build((header + kLitVertex).c_str(), (header + kLitFragment).c_str(), error))
    return false;
  viewProj = shader.Uniform("uViewProj");
  model = shader.Uniform("uModel");
  color = shader.Uniform("uColor");
  texST = shader.Uniform("uTexST");
  toLight = shader.Uniform("uToLight");
  lightColor = shader.Uniform("uLightColor");
  ambient = shader.Uniform("uAmbient");
  eye = shader.Uniform("uEye");
  shadowMatrix = shader.Uniform("uShadowMatrix");
  overlayColor = shader.Uniform("uOverlayColor");
  emission = shader.Uniform("uEmission");
  fog = shader.Uniform("uFog");
  fogColor = shader.Uniform("uFogColor");
  highlight = shader.Uniform("uHighlight");
  gloss = shader.Uniform("uGloss");
  shader.Use();
  glUniform1i(shader.Uniform("uTex"), 0);
  glUniform1i(shader.Uniform("uShadowMap"), 1);
  return true;
}

SceneRenderer::~SceneRenderer() {
  for (auto& [key, mesh] : meshes_) {
    glDeleteVertexArrays(1, &mesh.vao);
    glDeleteBuffers(1, &mesh.vbo);
    glDeleteBuffers(1, &mesh.ibo);
  }
  if (particleVao_) glDeleteVertexArrays(1, &particleVao_);
  GLuint buffers[] = {particleInstances_, dropletVbo_, dropletIbo_};
  glDeleteBuffers(3, buffers);
  if (shadowFramebuffer_) glDeleteFramebuffers(1, &shadowFramebuffer_);
  if (shadowTexture_) glDeleteTextures(1, &shadowTexture_);
}

bool SceneRenderer::Init(std::string& error) {
  if (!plain_.Build("", error) || !textured_.Build("#define TEXTURED 1\n", error) ||
      !texturedRust_.Build("#define TEXTURED 1\n#define RUST 1\n", error) ||
      !overlaid_.Build("#define TEXTURED 1\n#define OVERLAID 1\n", error) ||
      !overlaidRust_.Build("#define TEXTURED 1\n#define OVERLAID 1\n#define RUST 1\n", error))
    return false;
  if (!flat_.Build(kFlatVertex, kFlatFragment, error)) return false;
  flatViewProj_ = flat_.Uniform("uViewProj");
  flatModel_ = flat_.Uniform("uModel");
  flatColor_ = flat_.Uniform("uColor");
  flatExtrude_ = flat_.Uniform("uExtrude");
  if (!particles_.Build(kParticleVertex, kParticleFragment, error)) return false;
  if (!depth_.Build(kDepthVertex, kDepthFragment, error)) return false;
  depthViewProj_ = depth_.Uniform("uViewProj");
  depthModel_ = depth_.Uniform("uModel");
  particleViewProj_ = particles_.Uniform("uViewProj");

  const engine::MeshData droplet = engine::Mesh::Build(engine::PrimitiveType::Box, {1, 1, 1});
  glGenVertexArrays(1, &particleVao_);
  glGenBuffers(1, &dropletVbo_);
  glGenBuffers(1, &dropletIbo_);
  glGenBuffers(1, &particleInstances_);
  glBindVertexArray(particleVao_);
  glBindBuffer(GL_ARRAY_BUFFER, dropletVbo_);
  glBufferData(GL_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(droplet.positions.size() * sizeof(engine::Vector3)),
               droplet.positions.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(engine::Vector3), nullptr);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, dropletIbo_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(droplet.indices.size() * sizeof(std::uint32_t)),
               droplet.indices.data(), GL_STATIC_DRAW);
  dropletCount_ = static_cast<GLsizei>(droplet.indices.size());
  glBindBuffer(GL_ARRAY_BUFFER, particleInstances_);
  const GLsizei stride = 8 * sizeof(float);
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, nullptr);
  glVertexAttribDivisor(3, 1);
  glEnableVertexAttribArray(4);
  glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(4 * sizeof(float)));
  glVertexAttribDivisor(4, 1);
  glBindVertexArray(0);
  return true;
}

const SceneRenderer::GpuMesh& SceneRenderer::MeshFor(const std::shared_ptr<engine::Mesh>& mesh) {
  auto it = meshes_.find(mesh.get());
  if (it != meshes_.end() && !it->second.source.expired()) return it->second;
  GpuMesh gpu = it != meshes_.end() ? it->second : GpuMesh{};
  gpu.source = mesh;
  const engine::MeshData& data = mesh->data();
  std::vector<float> interleaved;
  interleaved.reserve(data.positions.size() * 8);
  for (std::size_t i = 0; i < data.positions.size(); ++i) {
    const auto& p = data.positions[i];
    engine::Vector3 n = i < data.normals.size() ? data.normals[i] : engine::Vector3::up();
    engine::Vector2 uv = i < data.uvs.size() ? data.uvs[i] : engine::Vector2{};
    interleaved.insert(interleaved.end(), {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y});
  }
  if (!gpu.vao) {
    glGenVertexArrays(1, &gpu.vao);
    glGenBuffers(1, &gpu.vbo);
    glGenBuffers(1, &gpu.ibo);
  }
  glBindVertexArray(gpu.vao);
  glBindBuffer(GL_ARRAY_BUFFER, gpu.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(interleaved.size() * sizeof(float)),
               interleaved.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER,
               static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint32_t)),
               data.indices.data(), GL_STATIC_DRAW);
  const GLsizei stride = 8 * sizeof(float);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<const void*>(6 * sizeof(float)));
  glBindVertexArray(0);
  gpu.count = static_cast<GLsizei>(data.indices.size());
  engine::Vector3 low, high;
  for (std::size_t i = 0; i < data.positions.size(); ++i) {
    const auto& p = data.positions[i];
    low = i ? engine::Vector3{std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)} : p;
    high = i ? engine::Vector3{std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)}
             : p;
  }
  gpu.centre = (low + high) * 0.5f;
  gpu.radius = (high - low).magnitude() * 0.5f;
  return meshes_[mesh.get()] = gpu;
}

GLuint SceneRenderer::TextureFor(const std::shared_ptr<engine::Texture2D>& texture) {
  bool uploaded = false;
  GLuint id = textures_.Get(texture, uploaded);
  if (uploaded) ++textureUploads_;
  return id;
}

void SceneRenderer::Collect(engine::Engine& engine, const engine::Transform* cameraTransform,
                            FrameObjects& out) {
  bool haveSun = false;
  for (const auto& object : engine.objects()) {
    if (object->components().empty() || !object->activeInHierarchy()) continue;
    for (const auto& component : object->components()) {
      const engine::Component* c = component.get();
      if (const auto* r = dynamic_cast<const engine::MeshRenderer*>(c)) {
        if (!r->enabled() || !r->mesh() || r->drawnMaterials().empty()) continue;
        const bool carried = cameraTransform && object->transform().IsChildOf(*cameraTransform);
        (carried ? out.viewModel : out.world).push_back(r);
      } else if (const auto* ps = dynamic_cast<const engine::ParticleSystem*>(c)) {
        if (!ps->particles().empty()) out.particles.push_back(ps);
      } else if (const auto* o = dynamic_cast<const platform::outline::Outline*>(c)) {
        if (o->enabled()) out.outlines.push_back(o);
      } else if (const auto* light = dynamic_cast<const engine::Light*>(c)) {
        if (haveSun || !light->enabled() || light->type != engine::Light::Type::Directional)
          continue;
        haveSun = true;
        out.sun.direction = light->transform().forward();
        out.sun.color = {light->color.r * light->intensity, light->color.g * light->intensity,
                         light->color.b * light->intensity};
      }
    }
  }
  if (!haveSun) {
    out.sun.direction = engine::Vector3{0.3f, -1.0f, 0.5f}.normalized();
    out.sun.color = {0.8f, 0.8f, 0.8f};
  }
}

void SceneRenderer::BeginPass(const engine::Matrix4x4& viewProj) {
  // Without shadows every point maps beyond the map's far side, where the shader takes no
  // shadow.
  engine::Matrix4x4 beyond;
  beyond.m[2][2] = 0;
  beyond.m[2][3] = 2;
  const engine::Matrix4x4& shadow = shadowsOn_ ? shadowMatrix_ : beyond;
  const float ambient[6] = {(ground_.x + sky_.x) * 0.5f, (ground_.y + sky_.y) * 0.5f,
                            (ground_.z + sky_.z) * 0.5f, (sky_.x - ground_.x) * 0.5f,
                            (sky_.y - ground_.y) * 0.5f, (sky_.z - ground_.z) * 0.5f};
  for (LitProgram* p : {&plain_, &textured_, &texturedRust_, &overlaid_, &overlaidRust_}) {
    p->shader.Use();
    SetMatrix(p->viewProj, viewProj);
    glUniform3f(p->toLight, -light_.direction.x, -light_.direction.y, -light_.direction.z);
    glUniform3f(p->lightColor, light_.color.x, light_.color.y, light_.color.z);
    glUniform3fv(p->ambient, 2, ambient);
    glUniform3f(p->eye, eye_.x, eye_.y, eye_.z);
    SetMatrix(p->shadowMatrix, shadow);
    glUniform4f(p->fog, fog_[0], fog_[1], fog_[2], fog_[3]);
    glUniform3f(p->fogColor, fogColor_.x, fogColor_.y, fogColor_.z);
  }
}

void SceneRenderer::DrawRenderers(const std::vector<const engine::MeshRenderer*>& renderers,
                                  const engine::Matrix4x4& viewProj) {
  opaque_.clear();
  blended_.clear();
  for (const engine::MeshRenderer* r : renderers) {
    const engine::Matrix4x4& model = r->transform().localToWorldMatrix();
    const engine::Vector3 origin{model.m[0][3], model.m[1][3], model.m[2][3]};
    const float distance = (origin - eye_).magnitude();
    const GpuMesh* mesh = &MeshFor(r->mesh());
    if (OutsideView(viewProj, model, mesh->centre, mesh->radius)) continue;
    const bool mirrored = Determinant3(model) < 0;
    const auto& slots = r->drawnMaterials();
    const engine::Material* look = slots.empty() ? nullptr : slots[0].get();
    // A plain opaque look under one textured overlay (every part of a tank) is drawn in one
    // pass that lays the overlay over the look, instead of the look and a blended copy.
    if (slots.size() == 2 && look && !look->mainTexture() &&
        look->blendMode() == engine::Material::BlendMode::Opaque && slots[1] &&
        slots[1]->mainTexture()) {
      const engine::Material* overlay = slots[1].get();
      opaque_.push_back({mesh, r, look, TextureFor(overlay->mainTexture()), distance, mirrored,
                         look->smoothness(), look->smoothness() < kRoughLook, overlay});
      continue;
    }
    for (std::size_t slot = 0; slot < slots.size(); ++slot) {
      const engine::Material* material = slots[slot].get();
      if (!material) continue;
      const GLuint texture = material->mainTexture() ? TextureFor(material->mainTexture()) : 0;
      // Later slots are overlays: blended over the look, depth-equal so they sit on it. An
      // overlay shines as the look under it does, except a mask over a rough (worn) look,
      // which is the rust stage's: rust stays rough and the sanded metal shines.
      const bool overlay = slot > 0 && look;
      const bool blended =
          slot > 0 || material->blendMode() == engine::Material::BlendMode::Transparent;
      const float smoothness = overlay ? look->smoothness() : material->smoothness();
      const bool rustMask = overlay && texture && look->smoothness() < kRoughLook;
      (blended ? blended_ : opaque_)
          .push_back(
              {mesh, r, material, texture, distance, mirrored, smoothness, rustMask, nullptr});
    }
  }
  // Front to back for the opaque ones (hidden pixels are then skipped), grouped by texture
  // where the distance ties; back to front for the blended ones, stable so a renderer's
  // overlays keep their slot order.
  std::sort(opaque_.begin(), opaque_.end(), [](const Item& a, const Item& b) {
    if (a.distance != b.distance) return a.distance < b.distance;
    return a.texture < b.texture;
  });
  std::stable_sort(blended_.begin(), blended_.end(),
                   [](const Item& a, const Item& b) { return a.distance > b.distance; });
  DrawItems(opaque_);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  DrawItems(blended_);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
}

void SceneRenderer::DrawItems(const std::vector<Item>& items) {
  const LitProgram* program = nullptr;
  const engine::Material* material = nullptr;
  const engine::Material* overlay = nullptr;
  const engine::MeshRenderer* renderer = nullptr;
  const GpuMesh* mesh = nullptr;
  bool mirrored = false;
  glFrontFace(GL_CW);
  for (const Item& item : items) {
    const LitProgram* wanted = item.overlay   ? (item.rustMask ? &overlaidRust_ : &overlaid_)
                               : item.texture ? (item.rustMask ? &texturedRust_ : &textured_)
                                              : &plain_;
    if (wanted != program) {
      program = wanted;
      program->shader.Use();
      material = nullptr;
      renderer = nullptr;
    }
    if (item.mirrored != mirrored) {
      mirrored = item.mirrored;
      glFrontFace(mirrored ? GL_CCW : GL_CW);
    }
    if (item.mesh != mesh) {
      mesh = item.mesh;
      glBindVertexArray(mesh->vao);
    }
    if (item.renderer != renderer) {
      renderer = item.renderer;
      SetMatrix(program->model, renderer->transform().localToWorldMatrix());
    }
    if (item.material != material || item.overlay != overlay) {
      material = item.material;
      overlay = item.overlay;
      const engine::Color c = material->color();
      glUniform4f(program->color, c.r, c.g, c.b, c.a);
      // The texture drawn is the overlay's where there is one: its placement goes with it.
      const engine::Material* placed = overlay ? overlay : material;
      const auto st = placed->mainTextureScale();
      const auto off = placed->mainTextureOffset();
      if (overlay) {
        const engine::Color o = overlay->color();
        glUniform4f(program->overlayColor, o.r, o.g, o.b, o.a);
      }
      glUniform4f(program->texST, st.x, st.y, off.x, off.y);
      const engine::Color e =
          material->emissionEnabled() ? material->emissionColor() : engine::Color{0, 0, 0, 0};
      glUniform3f(program->emission, e.r, e.g, e.b);
      if (item.texture) glBindTexture(GL_TEXTURE_2D, item.texture);
      if (item.rustMask) {
        glUniform1f(program->gloss, item.smoothness);
      } else {
        const float power = std::exp2(2.0f + 7.0f * item.smoothness);
        glUniform2f(program->highlight, power,
                    item.smoothness * item.smoothness * (power + 8.0f) * 0.04f);
      }
    }
    glDrawElements(GL_TRIANGLES, mesh->count, GL_UNSIGNED_INT, nullptr);
    ++drawCalls_;
  }
  glFrontFace(GL_CW);
  glBindVertexArray(0);
}

void SceneRenderer::DrawParticles(const std::vector<const engine::ParticleSystem*>& systems,
                                  const engine::Matrix4x4& viewProj) {
  instanceData_.clear();
  for (const engine::ParticleSystem* ps : systems) {
    for (const auto& p : ps->particles()) {
      const engine::Vector3 pos = ps->WorldPosition(p);
      instanceData_.insert(instanceData_.end(), {pos.x, pos.y, pos.z, p.size, p.color.r, p.color.g,
                                                 p.color.b, p.color.a});
    }
  }
  if (instanceData_.empty()) return;
  particles_.Use();
  SetMatrix(particleViewProj_, viewProj);
  glBindVertexArray(particleVao_);
  glBindBuffer(GL_ARRAY_BUFFER, particleInstances_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceData_.size() * sizeof(float)),
               instanceData_.data(), GL_STREAM_DRAW);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDrawElementsInstanced(GL_TRIANGLES, dropletCount_, GL_UNSIGNED_INT, nullptr,
                          static_cast<GLsizei>(instanceData_.size() / 8));
  ++drawCalls_;
  glDisable(GL_BLEND);
  glBindVertexArray(0);
}

void SceneRenderer::DrawOutlines(const std::vector<const platform::outline::Outline*>& outlines,
                                 const engine::Matrix4x4& viewProj, bool viewModel,
                                 const engine::Transform* cameraTransform) {
  bool begun = false;
  for (const auto* o : outlines) {
    const bool carried = cameraTransform && o->transform().IsChildOf(*cameraTransform);
    if (carried != viewModel) continue;
    auto renderers = o->gameObject().GetComponentsInChildren<engine::MeshRenderer>();
    if (!begun) {
      begun = true;
      flat_.Use();
      SetMatrix(flatViewProj_, viewProj);
      glEnable(GL_STENCIL_TEST);
      glDisable(GL_CULL_FACE);
    }
    // Mark the object's own pixels, then draw a slightly inflated copy everywhere else.
    glClear(GL_STENCIL_BUFFER_BIT);
    glStencilFunc(GL_ALWAYS, 1, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glUniform1f(flatExtrude_, 0);
    for (auto* r : renderers) {
      if (!r->enabled() || !r->mesh()) continue;
      const GpuMesh& mesh = MeshFor(r->mesh());
      SetMatrix(flatModel_, r->transform().localToWorldMatrix());
      glBindVertexArray(mesh.vao);
      glDrawElements(GL_TRIANGLES, mesh.count, GL_UNSIGNED_INT, nullptr);
      ++drawCalls_;
    }
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilFunc(GL_NOTEQUAL, 1, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glUniform1f(flatExtrude_, o->outlineWidth * outlinePixel_);
    glUniform4f(flatColor_, o->outlineColor.r, o->outlineColor.g, o->outlineColor.b,
                o->outlineColor.a);
    for (auto* r : renderers) {
      if (!r->enabled() || !r->mesh()) continue;
      const GpuMesh& mesh = MeshFor(r->mesh());
      SetMatrix(flatModel_, r->transform().localToWorldMatrix());
      glBindVertexArray(mesh.vao);
      glDrawElements(GL_TRIANGLES, mesh.count, GL_UNSIGNED_INT, nullptr);
      ++drawCalls_;
    }
  }
  if (!begun) return;
  glDisable(GL_STENCIL_TEST);
  glEnable(GL_CULL_FACE);
  glBindVertexArray(0);
}

bool SceneRenderer::EnsureShadowMap() {
  if (shadowFramebuffer_) return true;
  glGenTextures(1, &shadowTexture_);
  glBindTexture(GL_TEXTURE_2D, shadowTexture_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowSize, kShadowSize, 0,
               GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &shadowFramebuffer_);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture_, 0);
  GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  if (!complete) {
    glDeleteFramebuffers(1, &shadowFramebuffer_);
    glDeleteTextures(1, &shadowTexture_);
    shadowFramebuffer_ = shadowTexture_ = 0;
  }
  return complete;
}

void SceneRenderer::DrawShadowMap(const std::vector<const engine::MeshRenderer*>& renderers,
                                  const engine::Transform& cameraTransform) {
  shadowsOn_ = EnsureShadowMap();
  if (!shadowsOn_) return;
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, 0);
  glActiveTexture(GL_TEXTURE0);
  // An orthographic view along the sun over the square ahead of the camera, snapped to whole
  // texels so the shadow edges hold still while the player turns.
  const engine::Vector3 dir = light_.direction.normalized();
  engine::Vector3 ahead = cameraTransform.forward();
  ahead.y = 0;
  ahead = ahead.sqrMagnitude() > 1e-6f ? ahead.normalized() : engine::Vector3::forward();
  engine::Vector3 centre = cameraTransform.position() + ahead * (kShadowReach * 0.5f);
  centre.y = 1.0f;
  const engine::Quaternion rotation = engine::Quaternion::LookRotation(
      dir, std::fabs(dir.y) > 0.99f ? engine::Vector3::forward() : engine::Vector3::up());
  const engine::Matrix4x4 view = engine::Matrix4x4::View({0, 0, 0}, rotation);
  engine::Vector3 c = view.MultiplyPoint(centre);
  const float texel = 2.0f * kShadowReach / static_cast<float>(kShadowSize);
  c.x = std::round(c.x / texel) * texel;
  c.y = std::round(c.y / texel) * texel;
  const float nearZ = c.z - 30.0f, farZ = c.z + 30.0f;
  engine::Matrix4x4 ortho;
  ortho.m[0][0] = 1.0f / kShadowReach;
  ortho.m[0][3] = -c.x / kShadowReach;
  ortho.m[1][1] = 1.0f / kShadowReach;
  ortho.m[1][3] = -c.y / kShadowReach;
  ortho.m[2][2] = 2.0f / (farZ - nearZ);
  ortho.m[2][3] = -(farZ + nearZ) / (farZ - nearZ);
  const engine::Matrix4x4 lightViewProj = ortho * view;
  engine::Matrix4x4 bias;
  for (int i = 0; i < 3; ++i) {
    bias.m[i][i] = 0.5f;
    bias.m[i][3] = 0.5f;
  }
  shadowMatrix_ = bias * lightViewProj;

  // The map is drawn again only when the sun's view or a caster (its mesh, its place) moved:
  // in a still frame it is as it was.
  std::uint64_t signature = 1469598103934665603ull;
  auto mix = [&signature](const void* bytes, std::size_t size) {
    const auto* b = static_cast<const unsigned char*>(bytes);
    for (std::size_t i = 0; i < size; ++i) signature = (signature ^ b[i]) * 1099511628211ull;
  };
  mix(&lightViewProj.m[0][0], sizeof lightViewProj.m);
  casters_.clear();
  for (const engine::MeshRenderer* r : renderers) {
    if (!r->castShadows) continue;
    const auto& slots = r->drawnMaterials();
    if (slots.empty() || !slots[0] ||
        slots[0]->blendMode() == engine::Material::BlendMode::Transparent)
      continue;
    casters_.push_back(r);
    const engine::Mesh* meshKey = r->mesh().get();
    mix(&r, sizeof r);
    mix(&meshKey, sizeof meshKey);
    mix(&r->transform().localToWorldMatrix().m[0][0], sizeof(float) * 16);
  }
  if (shadowValid_ && signature == shadowSignature_) return;
  shadowSignature_ = signature;
  shadowValid_ = true;

  glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer_);
  glViewport(0, 0, kShadowSize, kShadowSize);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(2.0f, 4.0f);
  // Both faces: thin plates and open pieces cast shadows too.
  glDisable(GL_CULL_FACE);
  depth_.Use();
  SetMatrix(depthViewProj_, lightViewProj);
  for (const engine::MeshRenderer* r : casters_) {
    const GpuMesh& mesh = MeshFor(r->mesh());
    SetMatrix(depthModel_, r->transform().localToWorldMatrix());
    glBindVertexArray(mesh.vao);
    glDrawElements(GL_TRIANGLES, mesh.count, GL_UNSIGNED_INT, nullptr);
    ++shadowDrawCalls_;
  }
  glBindVertexArray(0);
  glDisable(GL_POLYGON_OFFSET_FILL);
  glEnable(GL_CULL_FACE);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void SceneRenderer::ReleaseUnused() {
  for (auto it = meshes_.begin(); it != meshes_.end();) {
    if (!it->second.source.expired()) {
      ++it;
      continue;
    }
    glDeleteVertexArrays(1, &it->second.vao);
    glDeleteBuffers(1, &it->second.vbo);
    glDeleteBuffers(1, &it->second.ibo);
    it = meshes_.erase(it);
  }
  textures_.FreeReleased();
}

void SceneRenderer::Draw(engine::Engine& engine, int width, int height) {
  ReleaseUnused();
  drawCalls_ = 0;
  shadowDrawCalls_ = 0;
  viewModelDraws_ = 0;
  // The window reads render settings only where a scene made them.
  const auto* settings = engine.TryGet<engine::RenderSettings>();
  engine::Camera* camera = engine::Camera::main(engine);
  engine::Color sky = settings ? (settings->skybox ? settings->skybox->color() : settings->skyColor)
                               : engine::Color{0.19f, 0.3f, 0.47f, 1};
  if (camera && camera->clearFlags == engine::Camera::ClearFlags::SolidColor)
    sky = camera->backgroundColor;
  glViewport(0, 0, width, height);
  glDepthMask(GL_TRUE);
  glClearColor(sky.r, sky.g, sky.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  if (!camera) return;

  const engine::Transform* cameraTransform = &camera->transform();
  FrameObjects frame;
  Collect(engine, cameraTransform, frame);
  light_ = frame.sun;
  eye_ = cameraTransform->position();
  engine::Vector3 ambient{0.3f, 0.3f, 0.3f};
  fog_[0] = 0, fog_[1] = 1, fog_[2] = 0, fog_[3] = 1;
  if (settings) {
    const auto& amb = settings->ambientLight;
    const float k = settings->ambientIntensity;
    ambient = {amb.r * k, amb.g * k, amb.b * k};
    fogColor_ = {settings->fogColor.r, settings->fogColor.g, settings->fogColor.b};
    using Mode = engine::RenderSettings::FogMode;
    if (settings->fog && settings->fogMode == Mode::Linear) {
      const float span = std::max(settings->fogEndDistance - settings->fogStartDistance, 1e-3f);
      fog_[0] = -1.0f / span;
      fog_[1] = settings->fogEndDistance / span;
    } else if (settings->fog) {
      fog_[2] = std::max(settings->fogDensity, 0.0f);
      fog_[3] = settings->fogMode == Mode::ExponentialSquared ? 2.0f : 1.0f;
    }
  }

  // The ambient comes from above brighter and tinted by the sky, from below darker (the light
  // the floor throws back).
  const engine::Vector3 tint{0.8f + 0.4f * sky.r, 0.8f + 0.4f * sky.g, 0.8f + 0.4f * sky.b};
  sky_ = engine::Vector3::Scale(ambient, tint) * 1.1f;
  ground_ = ambient * 0.55f;

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  DrawShadowMap(frame.world, *cameraTransform);
  glViewport(0, 0, width, height);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadowTexture_);
  glActiveTexture(GL_TEXTURE0);
  // World size of one pixel at unit depth, for outlines measured in pixels.
  outlinePixel_ = 2.0f * std::tan(camera->fieldOfView * 0.5f * 0.017453292f) /
                  static_cast<float>(std::max(height, 1));
  const engine::Matrix4x4 view = camera->worldToCameraMatrix();
  const engine::Matrix4x4 viewProj = camera->projectionMatrix() * view;
  BeginPass(viewProj);
  DrawRenderers(frame.world, viewProj);
  DrawParticles(frame.particles, viewProj);
  DrawOutlines(frame.outlines, viewProj, false, cameraTransform);

  if (!frame.viewModel.empty()) {
    const int before = drawCalls_;
    const engine::Matrix4x4 close =
        engine::Matrix4x4::Perspective(camera->fieldOfView, camera->aspect(),
                                       std::min(camera->nearClipPlane, kViewModelNear),
                                       std::min(camera->farClipPlane, kViewModelFar)) *
        view;
    glClear(GL_DEPTH_BUFFER_BIT);
    // The carried tool is lit but takes no shadow: the map's texels are coarse at hand's
    // length, and a tool that darkens whenever the player nears a wall reads as a fault.
    shadowsOn_ = false;
    BeginPass(close);
    DrawRenderers(frame.viewModel, close);
    DrawOutlines(frame.outlines, close, true, cameraTransform);
    viewModelDraws_ = drawCalls_ - before;
  }
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
}

}  // namespace app
