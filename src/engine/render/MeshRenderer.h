#pragma once

#include <utility>

#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"

namespace engine {

// Draws a mesh at its object's transform with the renderer's material slots.
class MeshRenderer : public Renderer {
 public:
  MeshRenderer() = default;
  explicit MeshRenderer(MeshPtr mesh, MaterialPtr material = nullptr) : mesh_(std::move(mesh)) {
    if (material) setSharedMaterial(std::move(material));
  }

  const MeshPtr& mesh() const { return mesh_; }
  void setMesh(MeshPtr mesh) { mesh_ = std::move(mesh); }

 private:
  MeshPtr mesh_;
};

}  // namespace engine
