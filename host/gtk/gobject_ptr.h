// Owners for GLib and GObject references.
#pragma once

#include <glib-object.h>

#include <utility>

namespace nimbra {

// Holds one reference to a GObject; adopts a reference passed in, unrefs it at the end.
template <typename T>
class GObjectPtr {
  public:
    GObjectPtr() = default;
    explicit GObjectPtr(T* adopted) : ptr_(adopted) {}
    GObjectPtr(GObjectPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
    GObjectPtr& operator=(GObjectPtr&& other) noexcept {
        if (this != &other) reset(std::exchange(other.ptr_, nullptr));
        return *this;
    }
    GObjectPtr(const GObjectPtr&) = delete;
    GObjectPtr& operator=(const GObjectPtr&) = delete;
    ~GObjectPtr() { reset(); }

    T* get() const { return ptr_; }
    explicit operator bool() const { return ptr_ != nullptr; }
    void reset(T* adopted = nullptr) {
        if (ptr_) g_object_unref(ptr_);
        ptr_ = adopted;
    }

  private:
    T* ptr_ = nullptr;
};

// A g_free'd string.
class GCharPtr {
  public:
    explicit GCharPtr(gchar* adopted) : ptr_(adopted) {}
    GCharPtr(const GCharPtr&) = delete;
    GCharPtr& operator=(const GCharPtr&) = delete;
    ~GCharPtr() { g_free(ptr_); }
    const gchar* get() const { return ptr_; }
    explicit operator bool() const { return ptr_ != nullptr; }

  private:
    gchar* ptr_;
};

}  // namespace nimbra
