/*
 * Keeps a tree of local poses and derives world values from it on demand. Setters write the local
 * fields and call MarkDirty, which invalidates the cached matrix and rotation through the whole
 * subtree; const getters rebuild them by recursing up the parents. World setters convert their
 * argument into the parent's space and then use the local ones. parent_ and the parent's children_
 * list describe the same link from both ends, so they must change together.
 */
#include "engine/core/Transform.h"

#include <algorithm>

#include "engine/core/GameObject.h"

namespace engine {

// The walk does not stop at a node that is already dirty, so version_ rises on each change even if
// nobody read the world values in between.
void Transform::MarkDirty() {
  dirty_ = true;
  rotationDirty_ = true;
  ++version_;
  for (Transform* c : children_) c->MarkDirty();
}

void Transform::setLocalPosition(const Vector3& p) {
  localPosition_ = p;
  MarkDirty();
}

void Transform::setLocalRotation(const Quaternion& q) {
  // Rotate multiplies onto the stored value again and again; normalizing keeps rounding errors
  // from building up.
  localRotation_ = q.normalized();
  MarkDirty();
}

void Transform::setLocalScale(const Vector3& s) {
  localScale_ = s;
  MarkDirty();
}

const Matrix4x4& Transform::localToWorldMatrix() const {
  if (dirty_) {
    Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
    // The parent stands on the left because a point goes through the local transform first, then
    // the parent's.
    world_ = parent_ ? parent_->localToWorldMatrix() * local : local;
    dirty_ = false;
  }
  return world_;
}

Vector3 Transform::position() const {
  const Matrix4x4& m = localToWorldMatrix();
  return {m.m[0][3], m.m[1][3], m.m[2][3]};
}

// Composed from quaternions rather than taken out of the matrix, so scale cannot distort it. It
// has its own flag because either cache may be refreshed without the other.
Quaternion Transform::rotation() const {
  if (rotationDirty_) {
    worldRotation_ = parent_ ? parent_->rotation() * localRotation_ : localRotation_;
    rotationDirty_ = false;
  }
  return worldRotation_;
}

// Multiplies scales axis by axis up the chain and ignores rotation: a parent of (2,1,1) and a
// child of (3,1,1) give (6,1,1).
Vector3 Transform::lossyScale() const {
  return parent_ ? Vector3::Scale(parent_->lossyScale(), localScale_) : localScale_;
}

Vector3 Transform::InverseTransformPoint(const Vector3& p) const {
  return worldToLocalMatrix().MultiplyPoint(p);
}

void Transform::setPosition(const Vector3& p) {
  setLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}

void Transform::setRotation(const Quaternion& q) {
  setLocalRotation(parent_ ? Quaternion::Inverse(parent_->rotation()) * q : q);
}

void Transform::SetPositionAndRotation(const Vector3& p, const Quaternion& q) {
  setPosition(p);
  setRotation(q);
}

void Transform::LookAt(const Vector3& target, const Vector3& up) {
  Vector3 dir = target - position();
  // Closer than about 1e-6 units there is no usable direction, so the rotation stays as it was.
  if (dir.sqrMagnitude() < 1e-12f) return;
  setRotation(Quaternion::LookRotation(dir, up));
}

// Leaves the caches stale; the caller must mark them dirty once the new link is in place.
void Transform::DetachFromParent() {
  if (!parent_) return;
  auto& siblings = parent_->children_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  parent_ = nullptr;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  // Refuse cycles: an object cannot become a child of its own descendant.
  for (Transform* p = parent; p; p = p->parent_)
    if (p == this) return;
  bool wasActive = owner_.activeInHierarchy();
  // The world pose must be read before the link changes, since these getters go through parent_.
  Vector3 worldPos = position();
  Quaternion worldRot = rotation();
  Vector3 worldScale = lossyScale();
  DetachFromParent();
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  if (worldPositionStays) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(worldPos) : worldPos;
    localRotation_ = parent_ ? Quaternion::Inverse(parent_->rotation()) * worldRot : worldRot;
    Vector3 ps = parent_ ? parent_->lossyScale() : Vector3::one();
    // A world scale of 6 under a parent scale of 2 gives 3; under a parent scale of 0 it stays 6
    // instead of becoming infinite.
    auto safeDiv = [](float a, float b) { return b != 0 ? a / b : a; };
    localScale_ = {safeDiv(worldScale.x, ps.x), safeDiv(worldScale.y, ps.y),
                   safeDiv(worldScale.z, ps.z)};
  }
  MarkDirty();
  // Comes last, with the wasActive taken before the move, so whatever reacts finds the hierarchy
  // finished and the caches marked.
  owner_.OnHierarchyActivityMaybeChanged(wasActive);
}

Transform& Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return *t;
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= static_cast<int>(children_.size())) return nullptr;
  return children_[static_cast<std::size_t>(index)];
}

int Transform::GetSiblingIndex() const {
  if (!parent_) return 0;
  auto& s = parent_->children_;
  return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::SetSiblingIndex(int index) {
  if (!parent_) return;
  auto& s = parent_->children_;
  s.erase(std::remove(s.begin(), s.end(), this), s.end());
  // Clamped after the removal, so the largest index means append: among three children, 3 becomes
  // 2, the end of the remaining two.
  index = std::clamp(index, 0, static_cast<int>(s.size()));
  s.insert(s.begin() + index, this);
}

// Walks one name per round: "Arm/Hand" looks for Arm here, then Hand below it. The first child
// with a matching name is taken without backtracking, and an empty path finds nothing.
Transform* Transform::Find(std::string_view path) const {
  const Transform* current = this;
  while (!path.empty()) {
    auto slash = path.find('/');
    std::string_view name = path.substr(0, slash);
    const Transform* next = nullptr;
    for (Transform* c : current->children_)
      if (c->owner_.name() == name) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    current = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return current == this ? nullptr : const_cast<Transform*>(current);
}

// A transform counts as a child of itself.
bool Transform::IsChildOf(const Transform& other) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == &other) return true;
  return false;
}

}  // namespace engine
