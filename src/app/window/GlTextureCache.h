#pragma once

#include <GLES3/gl3.h>

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace engine {
class Texture2D;
}

namespace app {

// GPU copies of the engine's CPU textures, uploaded again whenever a texture's version moves and
// freed once the game lets the texture go. The weak handle tells a cached entry from a new
// texture that reuses a freed address.
class GlTextureCache {
 public:
  explicit GlTextureCache(GLint wrap) : wrap_(wrap) {}
  ~GlTextureCache();
  GlTextureCache(const GlTextureCache&) = delete;
  GlTextureCache& operator=(const GlTextureCache&) = delete;

  // The GL texture of `texture` (not null), bound to GL_TEXTURE_2D when it had to be uploaded;
  // `uploaded` tells whether it was.
  GLuint Get(const std::shared_ptr<engine::Texture2D>& texture, bool& uploaded);
  // Frees the copies of textures nobody holds any more.
  void FreeReleased();
  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    std::weak_ptr<engine::Texture2D> source;
    GLuint id = 0;
    std::uint64_t version = 0;
  };
  GLint wrap_;
  std::unordered_map<const engine::Texture2D*, Entry> entries_;
};

}  // namespace app
