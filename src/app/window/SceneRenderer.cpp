#include "app/window/SceneRenderer.h"

#include <vector>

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

const char* kVertex = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uViewProj;
uniform mat4 uModel;
uniform float uExtrude;
out vec3 vNormal;
out vec2 vUv;
out vec3 vWorld;
void main() {
  vec4 w = uModel * vec4(aPos, 1.0);
  w.xyz += normalize(mat3(uModel) * aNormal) * uExtrude;
  vWorld = w.xyz;
  vNormal = mat3(uModel) * aNormal;
  vUv = aUv;
  gl_Position = uViewProj * w;
}
)";

const char* kFragment = R"(#version 300 es
precision mediump float;
in vec3 vNormal;
in vec2 vUv;
in vec3 vWorld;
uniform vec4 uColor;
uniform sampler2D uTex;
uniform vec4 uTexST;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uEmission;
uniform vec3 uEye;
uniform vec4 uFog;
uniform int uFlat;
out vec4 frag;
void main() {
  if (uFlat == 1) {
    frag = uColor;
    return;
  }
  vec4 base = uColor * texture(uTex, vUv * uTexST.xy + uTexST.zw);
  vec3 n = normalize(vNormal);
  float diffuse = max(dot(n, -uLightDir), 0.0);
  vec3 c = base.rgb * (uAmbient + uLightColor * diffuse) + uEmission;
  if (uFog.a > 0.0) {
    float d = length(vWorld - uEye) * uFog.a;
    c = mix(uFog.rgb, c, clamp(exp(-d * d), 0.0, 1.0));
  }
  frag = vec4(c, base.a);
}
)";

void SetMatrix(GLint location, const engine::Matrix4x4& m) {
  glUniformMatrix4fv(location, 1, GL_TRUE, &m.m[0][0]);
}

}  // namespace

bool SceneRenderer::Init(std::string& error) {
  if (!lit_.Build(kVertex, kFragment, error)) return false;
  glGenTextures(1, &white_);
  glBindTexture(GL_TEXTURE_2D, white_);
  const unsigned char px[4] = {255, 255, 255, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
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
  return meshes_[mesh.get()] = gpu;
}

GLuint SceneRenderer::TextureFor(const std::shared_ptr<engine::Texture2D>& texture) {
  if (!texture) return white_;
  GpuTexture& gpu = textures_[texture.get()];
  if (gpu.source.expired() || gpu.source.lock() != texture) {
    gpu.source = texture;
    gpu.version = 0;
  }
  if (!gpu.id) glGenTextures(1, &gpu.id);
  glBindTexture(GL_TEXTURE_2D, gpu.id);
  if (gpu.version != texture->version()) {
    // Texture rows are stored bottom-up, which is what GL expects.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, texture->width(), texture->height(), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, texture->pixels().data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    gpu.version = texture->version();
  }
  return gpu.id;
}

void SceneRenderer::Draw(engine::Engine& engine, int width, int height) {
  drawCalls_ = 0;
  auto& settings = engine.Get<engine::RenderSettings>();
  engine::Camera* camera = engine::Camera::main(engine);
  engine::Color sky = settings.skybox ? settings.skybox->color() : settings.skyColor;
  if (camera && camera->clearFlags == engine::Camera::ClearFlags::SolidColor)
    sky = camera->backgroundColor;
  glViewport(0, 0, width, height);
  glClearColor(sky.r, sky.g, sky.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (!camera) return;

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_CULL_FACE);
  lit_.Use();
  engine::Matrix4x4 viewProj = camera->projectionMatrix() * camera->worldToCameraMatrix();
  SetMatrix(lit_.Uniform("uViewProj"), viewProj);
  engine::Vector3 eye = camera->transform().position();
  glUniform3f(lit_.Uniform("uEye"), eye.x, eye.y, eye.z);

  engine::Vector3 lightDir = engine::Vector3{0.3f, -1.0f, 0.5f}.normalized();
  engine::Color lightColor = engine::Color::white();
  float intensity = 0.8f;
  for (auto* light : engine.FindObjectsOfType<engine::Light>()) {
    if (!light->enabled() || light->type != engine::Light::Type::Directional) continue;
    lightDir = light->transform().forward();
    lightColor = light->color;
    intensity = light->intensity;
    break;
  }
  glUniform3f(lit_.Uniform("uLightDir"), lightDir.x, lightDir.y, lightDir.z);
  glUniform3f(lit_.Uniform("uLightColor"), lightColor.r * intensity, lightColor.g * intensity,
              lightColor.b * intensity);
  const auto& amb = settings.ambientLight;
  glUniform3f(lit_.Uniform("uAmbient"), amb.r * settings.ambientIntensity,
              amb.g * settings.ambientIntensity, amb.b * settings.ambientIntensity);
  glUniform4f(lit_.Uniform("uFog"), settings.fogColor.r, settings.fogColor.g, settings.fogColor.b,
              settings.fog ? settings.fogDensity : 0.0f);
  glUniform1i(lit_.Uniform("uTex"), 0);
  glUniform1f(lit_.Uniform("uExtrude"), 0);
  glUniform1i(lit_.Uniform("uFlat"), 0);
  glActiveTexture(GL_TEXTURE0);

  const GLint uModel = lit_.Uniform("uModel"), uColor = lit_.Uniform("uColor"),
              uTexST = lit_.Uniform("uTexST"), uEmission = lit_.Uniform("uEmission");
  for (auto* renderer : engine.FindObjectsOfType<engine::MeshRenderer>()) {
    if (!renderer->enabled() || !renderer->mesh()) continue;
    const GpuMesh& mesh = MeshFor(renderer->mesh());
    SetMatrix(uModel, renderer->transform().localToWorldMatrix());
    glBindVertexArray(mesh.vao);
    const auto& slots = renderer->materials();
    for (std::size_t slot = 0; slot < slots.size(); ++slot) {
      const auto& material = slots[slot];
      if (!material) continue;
      // Later slots are overlays: blended over the look, depth-equal so they sit on it.
      bool overlay = slot > 0 || material->blendMode() == engine::Material::BlendMode::Transparent;
      if (overlay) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
      }
      engine::Color c = material->color();
      glUniform4f(uColor, c.r, c.g, c.b, c.a);
      auto st = material->mainTextureScale();
      auto off = material->mainTextureOffset();
      glUniform4f(uTexST, st.x, st.y, off.x, off.y);
      engine::Color e =
          material->emissionEnabled() ? material->emissionColor() : engine::Color{0, 0, 0, 0};
      glUniform3f(uEmission, e.r, e.g, e.b);
      glBindTexture(GL_TEXTURE_2D, TextureFor(material->mainTexture()));
      glDrawElements(GL_TRIANGLES, mesh.count, GL_UNSIGNED_INT, nullptr);
      ++drawCalls_;
      if (overlay) {
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
      }
    }
  }
  glBindVertexArray(0);
  DrawParticles(engine);
  DrawOutlines(engine);
}

void SceneRenderer::DrawParticles(engine::Engine& engine) {
  auto systems = engine.FindObjectsOfType<engine::ParticleSystem>();
  if (systems.empty()) return;
  // Each particle is a small cube: cheap, reads as a droplet from any side.
  static const auto droplet = engine::Mesh::Box({1, 1, 1});
  const GpuMesh& mesh = MeshFor(droplet);
  glBindVertexArray(mesh.vao);
  glUniform1i(lit_.Uniform("uFlat"), 1);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  const GLint uModel = lit_.Uniform("uModel"), uColor = lit_.Uniform("uColor");
  for (auto* ps : systems) {
    for (const auto& p : ps->particles()) {
      engine::Vector3 pos = ps->WorldPosition(p);
      float s = p.size;
      SetMatrix(uModel, engine::Matrix4x4::TRS(pos, engine::Quaternion::identity(), {s, s, s}));
      glUniform4f(uColor, p.color.r, p.color.g, p.color.b, p.color.a);
      glDrawElements(GL_TRIANGLES, mesh.count, GL_UNSIGNED_INT, nullptr);
      ++drawCalls_;
    }
  }
  glDisable(GL_BLEND);
  glUniform1i(lit_.Uniform("uFlat"), 0);
  glBindVertexArray(0);
}

void SceneRenderer::DrawOutlines(engine::Engine& engine) {
  auto outlines = engine.FindObjectsOfType<platform::outline::Outline>();
  bool any = false;
  for (auto* o : outlines) any |= o->isActiveAndEnabled();
  if (!any) return;
  glEnable(GL_STENCIL_TEST);
  glClear(GL_STENCIL_BUFFER_BIT);
  const GLint uModel = lit_.Uniform("uModel"), uColor = lit_.Uniform("uColor");
  glUniform1i(lit_.Uniform("uFlat"), 1);
  for (auto* o : outlines) {
    if (!o->isActiveAndEnabled()) continue;
    auto renderers = o->gameObject().GetComponentsInChildren<engine::MeshRenderer>();
    // Mark the object's own pixels, then draw a slightly inflated copy everywhere else.
    glStencilFunc(GL_ALWAYS, 1, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glUniform1f(lit_.Uniform("uExtrude"), 0);
    for (auto* r : renderers) {
      if (!r->enabled() || !r->mesh()) continue;
      const GpuMesh& mesh = MeshFor(r->mesh());
      SetMatrix(uModel, r->transform().localToWorldMatrix());
      glBindVertexArray(mesh.vao);
      glDrawElements(GL_TRIANGLES, mesh.count, GL_UNSIGNED_INT, nullptr);
    }
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilFunc(GL_NOTEQUAL, 1, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    glUniform1f(lit_.Uniform("uExtrude"), 0.01f * o->outlineWidth);
    glUniform4f(uColor, o->outlineColor.r, o->outlineColor.g, o->outlineColor.b, o->outlineColor.a);
    for (auto* r : renderers) {
      if (!r->enabled() || !r->mesh()) continue;
      const GpuMesh& mesh = MeshFor(r->mesh());
      SetMatrix(uModel, r->transform().localToWorldMatrix());
      glBindVertexArray(mesh.vao);
      glDrawElements(GL_TRIANGLES, mesh.count, GL_UNSIGNED_INT, nullptr);
      ++drawCalls_;
    }
    glClear(GL_STENCIL_BUFFER_BIT);
  }
  glDisable(GL_STENCIL_TEST);
  glUniform1f(lit_.Uniform("uExtrude"), 0);
  glUniform1i(lit_.Uniform("uFlat"), 0);
  glBindVertexArray(0);
}

}  // namespace app
