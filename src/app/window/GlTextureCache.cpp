/*
 * Maps CPU textures to GL textures by address, uploading on a version change and deleting entries
 * whose source has expired. Only a weak reference is kept, so the cache does not prolong a
 * texture's life.
 */
#include "app/window/GlTextureCache.h"

#include "engine/render/Texture2D.h"

namespace app {

GlTextureCache::~GlTextureCache() {
  for (auto& [key, entry] : entries_) glDeleteTextures(1, &entry.id);
}

GLuint GlTextureCache::Get(const std::shared_ptr<engine::Texture2D>& texture, bool& uploaded) {
  uploaded = false;
  Entry& gpu = entries_[texture.get()];
  // A new entry's empty weak pointer counts as expired, so first use and a reused address both
  // pass here. An existing GL id is kept, and the next upload replaces its storage.
  if (gpu.source.expired() || gpu.source.lock() != texture) {
    gpu.source = texture;
    gpu.version = 0;
  }
  if (!gpu.id) glGenTextures(1, &gpu.id);
  if (gpu.version != texture->version()) {
    glBindTexture(GL_TEXTURE_2D, gpu.id);
    // Texture rows are stored bottom-up, which is what GL expects.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, texture->width(), texture->height(), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, texture->pixels().data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap_);
    gpu.version = texture->version();
    uploaded = true;
  }
  return gpu.id;
}

void GlTextureCache::FreeReleased() {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (!it->second.source.expired()) {
      ++it;
      continue;
    }
    glDeleteTextures(1, &it->second.id);
    // erase returns the next entry; the erased iterator itself is no longer valid.
    it = entries_.erase(it);
  }
}

}  // namespace app
