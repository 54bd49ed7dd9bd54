#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/render/Texture2D.h"

namespace engine {

// A surface look: colour, main texture, optional emission. Materials are shared by handle
// (std::shared_ptr): a part's looks are a list of handles and changing the look means putting
// another handle into a renderer's slot. Editing a material changes every renderer using it.
class Material {
 public:
  enum class BlendMode { Opaque, Transparent };

  explicit Material(std::string name = {}, Color color = Color::white());
  static std::shared_ptr<Material> Create(std::string name = {}, Color color = Color::white());
  // A copy with its own identity (same texture handle).
  std::shared_ptr<Material> Clone(std::string name = {}) const;

  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }

  Color color() const { return color_; }
  void setColor(Color c) {
    color_ = c;
    ++version_;
  }

  const std::shared_ptr<Texture2D>& mainTexture() const { return mainTexture_; }
  void setMainTexture(std::shared_ptr<Texture2D> t) {
    mainTexture_ = std::move(t);
    ++version_;
  }
  Vector2 mainTextureScale() const { return mainTextureScale_; }
  void setMainTextureScale(Vector2 s) {
    mainTextureScale_ = s;
    ++version_;
  }
  Vector2 mainTextureOffset() const { return mainTextureOffset_; }
  void setMainTextureOffset(Vector2 o) {
    mainTextureOffset_ = o;
    ++version_;
  }

  bool emissionEnabled() const { return emissionEnabled_; }
  Color emissionColor() const { return emissionColor_; }
  void setEmission(bool enabled, Color c = Color::black()) {
    emissionEnabled_ = enabled;
    emissionColor_ = c;
    ++version_;
  }

  // How polished the surface is, 0..1: rough rust scatters light, fresh paint and bare metal
  // give a highlight that grows tighter and brighter with it.
  float smoothness() const { return smoothness_; }
  void setSmoothness(float s) {
    smoothness_ = s < 0 ? 0 : s > 1 ? 1 : s;
    ++version_;
  }

  BlendMode blendMode() const { return blendMode_; }
  void setBlendMode(BlendMode m) {
    blendMode_ = m;
    ++version_;
  }

  // Bumped by every setter (not by edits of the texture itself: see Texture2D::version()).
  std::uint64_t version() const { return version_; }

 private:
  std::string name_;
  Color color_;
  std::shared_ptr<Texture2D> mainTexture_;
  Vector2 mainTextureScale_{1, 1};
  Vector2 mainTextureOffset_{0, 0};
  bool emissionEnabled_ = false;
  Color emissionColor_ = Color::black();
  float smoothness_ = 0.2f;
  BlendMode blendMode_ = BlendMode::Opaque;
  std::uint64_t version_ = 1;
};

using MaterialPtr = std::shared_ptr<Material>;

}  // namespace engine
