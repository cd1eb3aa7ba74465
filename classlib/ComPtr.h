// One counted reference to a COM interface, released when it goes.
#pragma once

#include <unknwn.h>

#include <utility>

template <class I> class TComPtr {
 public:
  TComPtr() = default;
  // Takes over the reference the caller holds (a new object's first one).
  static TComPtr Take(I* taken) {
    TComPtr r;
    r.p_ = taken;
    return r;
  }
  // Shares p: takes a reference of its own.
  explicit TComPtr(I* p) : p_(p) {
    if (p_) p_->AddRef();
  }
  TComPtr(const TComPtr& o) : TComPtr(o.p_) {}
  TComPtr(TComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  TComPtr& operator=(TComPtr o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~TComPtr() { Reset(); }

  I* Get() const { return p_; }
  I* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

  // For an out parameter: releases the old reference first.
  I** Put() {
    Reset();
    return &p_;
  }
  void** PutVoid() { return reinterpret_cast<void**>(Put()); }
  void Reset() {
    if (p_) std::exchange(p_, nullptr)->Release();
  }
  // Hands the reference to the caller.
  I* Detach() { return std::exchange(p_, nullptr); }

  // Another interface of the same object; null when it has none.
  template <class J> TComPtr<J> As() const {
    TComPtr<J> r;
    if (p_) p_->QueryInterface(__uuidof(J), reinterpret_cast<void**>(r.Put()));
    return r;
  }

 private:
  I* p_ = nullptr;
};
