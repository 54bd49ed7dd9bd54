#pragma once

#include <GLES3/gl3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/window/GlShader.h"
#include "app/window/GlTextureCache.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector3.h"

namespace engine {
class Engine;
class Material;
class Mesh;
class MeshRenderer;
class ParticleSystem;
class Texture2D;
class Transform;
}  // namespace engine

namespace platform::outline {
class Outline;
}

namespace app {

// Draws the 3D render state of the engine: every enabled renderer on an active object, with its
// material slots (slot 0 the look, later slots blended on top, as a part's painting overlay),
// one directional light with a filtered shadow map, sky-to-ground ambient and highlights by
// material smoothness, fog and the sky colour, the particles, and the outline
// highlights (their width in pixels). What hangs under the main camera (the carried tool) is drawn
// last over a cleared depth buffer with a close near plane, so it never sinks into a wall nor clips
// at the lens.
//
// Per frame the engine's objects are walked once; opaque draws go front to back (cheap on a
// software renderer, which then skips hidden pixels) with back faces culled, blended ones after.
// GPU copies of meshes and textures are cached and refreshed when a texture's version moves.
class SceneRenderer {
 public:
  SceneRenderer() = default;
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  bool Init(std::string& error);
  void Draw(engine::Engine& engine, int width, int height);
  // Draw calls of the last frame's view (the shadow map's are apart), and how many of them were
  // the camera's own children.
  int drawCalls() const { return drawCalls_; }
  int shadowDrawCalls() const { return shadowDrawCalls_; }
  int viewModelDraws() const { return viewModelDraws_; }
  // Texture uploads so far (each new texture or moved version is one).
  int textureUploads() const { return textureUploads_; }
  // GPU copies held; those of meshes and textures the game let go are freed after each frame.
  std::size_t cachedMeshes() const { return meshes_.size(); }
  std::size_t cachedTextures() const { return textures_.size(); }

 private:
  // The weak handle tells a cached entry from a new object that reuses a freed address.
  struct GpuMesh {
    std::weak_ptr<engine::Mesh> source;
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei count = 0;
    // A sphere round the vertices, in the mesh's own space.
    engine::Vector3 centre;
    float radius = 0;
  };
  // The lit program in its variants (plain, textured, look with overlay; the last two also with
  // a rust mask's gloss per texel) and its uniforms.
  struct LitProgram {
    GlShader shader;
    GLint viewProj = -1, model = -1, color = -1, texST = -1, toLight = -1, lightColor = -1,
          ambient = -1, eye = -1, shadowMatrix = -1, overlayColor = -1, emission = -1, fog = -1,
          fogColor = -1, highlight = -1, gloss = -1;
    // `variant`: the preprocessor lines choosing it.
    bool Build(const char* variant, std::string& error);
  };
  struct Item {
    const GpuMesh* mesh;
    const engine::MeshRenderer* renderer;
    const engine::Material* material;
    GLuint texture;  // 0: untextured
    float distance;  // from the eye to the renderer's origin
    bool mirrored;   // negative scale: the winding turns over
    float smoothness;
    bool rustMask;  // an overlay over a worn look: rough where rusted, bright where sanded
    const engine::Material* overlay;  // laid over `material` in the same pass (texture is its)
  };
  struct Light {
    engine::Vector3 direction;
    engine::Vector3 color;
  };
  struct FrameObjects {
    std::vector<const engine::MeshRenderer*> world, viewModel;
    std::vector<const engine::ParticleSystem*> particles;
    std::vector<const platform::outline::Outline*> outlines;
    Light sun;
  };

  const GpuMesh& MeshFor(const std::shared_ptr<engine::Mesh>& mesh);
  GLuint TextureFor(const std::shared_ptr<engine::Texture2D>& texture);
  void Collect(engine::Engine& engine, const engine::Transform* cameraTransform, FrameObjects& out);
  // Sets the frame's shared uniforms (view, light, fog, the shadow map's matrix) on every lit
  // program.
  void BeginPass(const engine::Matrix4x4& viewProj);
  // `viewProj` culls what lies wholly outside the view: a draw costs a software renderer even
  // when it lights no pixel.
  void DrawRenderers(const std::vector<const engine::MeshRenderer*>& renderers,
                     const engine::Matrix4x4& viewProj);
  void DrawItems(const std::vector<Item>& items);
  void DrawParticles(const std::vector<const engine::ParticleSystem*>& systems,
                     const engine::Matrix4x4& viewProj);
  void ReleaseUnused();
  // The sun's view of what casts shadows round the camera into the shadow map.
  bool EnsureShadowMap();
  void DrawShadowMap(const std::vector<const engine::MeshRenderer*>& renderers,
                     const engine::Transform& cameraTransform);
  void DrawOutlines(const std::vector<const platform::outline::Outline*>& outlines,
                    const engine::Matrix4x4& viewProj, bool viewModel,
                    const engine::Transform* cameraTransform);

  LitProgram plain_, textured_, texturedRust_, overlaid_, overlaidRust_;
  GlShader flat_, particles_;
  GLint flatViewProj_ = -1, flatModel_ = -1, flatColor_ = -1, flatExtrude_ = -1;
  GLint particleViewProj_ = -1;
  GlShader depth_;
  GLint depthViewProj_ = -1, depthModel_ = -1;
  GLuint shadowTexture_ = 0, shadowFramebuffer_ = 0;
  bool shadowsOn_ = false;
  bool shadowValid_ = false;
  std::uint64_t shadowSignature_ = 0;
  std::vector<const engine::MeshRenderer*> casters_;
  engine::Matrix4x4 shadowMatrix_;
  GLuint particleVao_ = 0, particleInstances_ = 0;
  GLsizei dropletCount_ = 0;
  GLuint dropletVbo_ = 0, dropletIbo_ = 0;
  std::vector<float> instanceData_;
  std::vector<Item> opaque_, blended_;
  // This frame's view and lighting, shared by every lit program.
  engine::Vector3 eye_;
  Light light_;
  engine::Vector3 sky_, ground_;
  engine::Vector3 fogColor_;
  float fog_[4] = {0, 1, 0, 1};
  float outlinePixel_ = 0.001f;

  std::unordered_map<const engine::Mesh*, GpuMesh> meshes_;
  GlTextureCache textures_{GL_REPEAT};
  int drawCalls_ = 0;
  int shadowDrawCalls_ = 0;
  int viewModelDraws_ = 0;
  int textureUploads_ = 0;
};

}  // namespace app
