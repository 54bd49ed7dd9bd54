#pragma once

#include <GLES3/gl3.h>

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "app/window/GlShader.h"
#include "engine/math/Matrix4x4.h"

namespace engine {
class Engine;
class Mesh;
class Texture2D;
}  // namespace engine

namespace app {

// Draws the 3D render state of the engine: every enabled renderer on an active object, with its
// material slots (slot 0 the look, later slots blended on top, as a part's painting overlay),
// one directional light plus ambient, fog and the sky colour. GPU copies of meshes and textures
// are cached and refreshed when a texture's version moves.
class SceneRenderer {
 public:
  bool Init(std::string& error);
  void Draw(engine::Engine& engine, int width, int height);
  // Number of draw calls of the last frame (for the frame-time report).
  int drawCalls() const { return drawCalls_; }

 private:
  // The weak handle tells a cached entry from a new object that reuses a freed address.
  struct GpuMesh {
    std::weak_ptr<engine::Mesh> source;
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei count = 0;
  };
  struct GpuTexture {
    std::weak_ptr<engine::Texture2D> source;
    GLuint id = 0;
    std::uint64_t version = 0;
  };
  const GpuMesh& MeshFor(const std::shared_ptr<engine::Mesh>& mesh);
  GLuint TextureFor(const std::shared_ptr<engine::Texture2D>& texture);
  void DrawParticles(engine::Engine& engine);
  void DrawOutlines(engine::Engine& engine);

  GlShader lit_;
  std::unordered_map<const engine::Mesh*, GpuMesh> meshes_;
  std::unordered_map<const engine::Texture2D*, GpuTexture> textures_;
  GLuint white_ = 0;
  int drawCalls_ = 0;
};

}  // namespace app
