#pragma once
#include <memory>

namespace gallop {

// The liveness token a component hands out; handles watch it.
using LifeToken = std::shared_ptr<const bool>;

// A checked, non-owning reference. Reads as none once the referenced component is
// destroyed, so class-level references can outlive the scene that held their target.
template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}
  Handle(T* target) { reset(target); }

  void reset(T* target = nullptr) {
    if (target) {
      ptr_ = target;
      life_ = target->lifeToken();
    } else {
      ptr_ = nullptr;
      life_.reset();
    }
  }
  Handle& operator=(T* target) {
    reset(target);
    return *this;
  }

  T* get() const { return life_.expired() ? nullptr : ptr_; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const T* other) const { return get() == other; }

 private:
  T* ptr_ = nullptr;
  std::weak_ptr<const bool> life_;
};

}  // namespace gallop
