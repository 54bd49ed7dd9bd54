#pragma once

#include <memory>
#include <string>

namespace engine {

// Shared liveness flag of an engine object. Weak handles keep the token, not the object, so a
// handle to a destroyed object reads as empty without any bookkeeping by its holders.
struct ObjectToken {
  bool alive = true;
};

class Object {
 public:
  Object() : token_(std::make_shared<ObjectToken>()) {}
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() { token_->alive = false; }

  const std::shared_ptr<ObjectToken>& token() const { return token_; }

 private:
  std::shared_ptr<ObjectToken> token_;
};

// Weak handle to an engine object (game object or component). Compares empty once the target is
// destroyed. Copyable, cheap, never owns.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}  // NOLINT(google-explicit-constructor): reads like a pointer
  Ref(T* target) {        // NOLINT(google-explicit-constructor)
    if (target) {
      ptr_ = target;
      token_ = target->token();
    }
  }
  Ref(T& target) : Ref(&target) {}  // NOLINT(google-explicit-constructor)
  template <class U>
  requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other)
      : Ref(static_cast<T*>(other.get())) {}  // NOLINT

  T* get() const { return token_ && token_->alive ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(std::nullptr_t) const { return get() == nullptr; }
  bool operator==(const T* other) const { return get() == other; }
  template <class U>
  bool operator==(const Ref<U>& other) const {
    return get() == other.get();
  }
  void reset() {
    ptr_ = nullptr;
    token_.reset();
  }

 private:
  T* ptr_ = nullptr;
  std::shared_ptr<ObjectToken> token_;
};

}  // namespace engine
