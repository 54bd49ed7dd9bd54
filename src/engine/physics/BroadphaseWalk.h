#pragma once

// Internal to src/engine/physics: a nearest-first walk of Bullet's own broadphase trees.

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace engine::physics_detail {

// A segment from + dir * t, 0 <= t <= reach (dir of unit length), tested against the boxes of the
// broadphase's two trees. Boxes are grown by the extent of a swept shape (`shapeMin`/`shapeMax`,
// its box around its own origin; zero for a ray), as Bullet's own ray walk does.
class SegmentWalk {
 public:
  SegmentWalk(const btVector3& from, const btVector3& dir, const btVector3& shapeMin,
              const btVector3& shapeMax)
      : lowOrigin_(from + shapeMax), highOrigin_(from + shapeMin) {
    // Bullet's convention for axis-parallel rays: a huge finite inverse, so that 0 * inverse stays
    // a number.
    for (int i = 0; i < 3; ++i) inverse_[i] = dir[i] == 0 ? BT_LARGE_FLOAT : 1 / dir[i];
  }

  // Calls `leaf(proxy, entry)` for the leaves whose (grown) box the segment enters (`entry`: the
  // distance at which it does), the nearer child of each node first, skipping every subtree
  // entered beyond `reach`. The call may shorten `reach` (a closer hit was found) and returns
  // false to end the walk. `stack` is scratch space kept by the caller so that a walk allocates
  // nothing.
  template <class Leaf>
  void Run(const btDbvtBroadphase& broadphase, btScalar& reach,
           std::vector<std::pair<const btDbvtNode*, btScalar>>& stack, Leaf&& leaf) const {
    stack.clear();
    for (const btDbvt& set : broadphase.m_sets)
      if (set.m_root) {
        btScalar t = Enter(set.m_root->volume, reach);
        if (t <= reach) stack.emplace_back(set.m_root, t);
      }
    // The nearer tree on top.
    if (stack.size() == 2 && stack[0].second < stack[1].second) std::swap(stack[0], stack[1]);
    while (!stack.empty()) {
      auto [node, entry] = stack.back();
      stack.pop_back();
      if (entry > reach) continue;
      // Down the nearer child at once; the farther one waits on the stack.
      for (;;) {
        if (node->isleaf()) {
          if (!leaf(static_cast<const btBroadphaseProxy*>(node->data), entry)) return;
          break;
        }
        const btDbvtNode* nearChild = node->childs[0];
        const btDbvtNode* farChild = node->childs[1];
        btScalar nearEntry = Enter(nearChild->volume, reach);
        btScalar farEntry = Enter(farChild->volume, reach);
        if (nearEntry > reach) {
          if (farEntry > reach) break;
          nearChild = farChild;
          nearEntry = farEntry;
        } else if (farEntry <= reach) {
          if (farEntry < nearEntry) {
            std::swap(nearChild, farChild);
            std::swap(nearEntry, farEntry);
          }
          stack.emplace_back(farChild, farEntry);
        }
        node = nearChild;
        entry = nearEntry;
      }
    }
  }

  // Where the segment enters the box (0 when it starts inside), or more than `reach` if it does
  // not meet it within reach. Written without branches (min/max and a multiply in place of a
  // choice): whether a ray meets a box is a coin toss to the branch predictor.
  btScalar Enter(const btDbvtAabbMm& box, btScalar reach) const {
    const btVector3 lo = box.Mins() - lowOrigin_;
    const btVector3 hi = box.Maxs() - highOrigin_;
    const btScalar ax = lo.x() * inverse_.x(), bx = hi.x() * inverse_.x();
    const btScalar ay = lo.y() * inverse_.y(), by = hi.y() * inverse_.y();
    const btScalar az = lo.z() * inverse_.z(), bz = hi.z() * inverse_.z();
    const btScalar enter = std::max(std::max(std::min(ax, bx), std::min(ay, by)),
                                    std::max(std::min(az, bz), btScalar(0)));
    const btScalar leave =
        std::min(std::min(std::max(ax, bx), std::max(ay, by)), std::min(std::max(az, bz), reach));
    return std::max(enter, static_cast<btScalar>(enter > leave) * btScalar(BT_LARGE_FLOAT));
  }

 private:
  // The segment's start moved by the shape's extent, so a box needs no growing per test.
  btVector3 lowOrigin_;
  btVector3 highOrigin_;
  btVector3 inverse_;
};

}  // namespace engine::physics_detail
