#pragma once
// A reference-counted array held as {first element, element count}. The count of holders
// sits just before the first element; copying a holder adds a reference, the last one
// frees the block. Writers may change the elements in place: every holder sees the change.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

namespace korvo {

template <typename T>
class SharedArray {
  static_assert(std::is_trivially_copyable<T>::value, "shared arrays hold plain elements");

 public:
  SharedArray() = default;
  explicit SharedArray(uint32_t count) { Allocate(count); }
  SharedArray(const T* elements, uint32_t count) {
    Allocate(count);
    if (count) std::memcpy(data_, elements, count * sizeof(T));
  }
  SharedArray(const SharedArray& other) : data_(other.data_), count_(other.count_) { AddRef(); }
  SharedArray(SharedArray&& other) noexcept : data_(other.data_), count_(other.count_) {
    other.data_ = nullptr;
    other.count_ = 0;
  }
  SharedArray& operator=(const SharedArray& other) {
    if (this != &other) {
      other.AddRef();
      Release();
      data_ = other.data_;
      count_ = other.count_;
    }
    return *this;
  }
  SharedArray& operator=(SharedArray&& other) noexcept {
    if (this != &other) {
      Release();
      data_ = other.data_;
      count_ = other.count_;
      other.data_ = nullptr;
      other.count_ = 0;
    }
    return *this;
  }
  ~SharedArray() { Release(); }

  T* Data() const { return data_; }
  uint32_t Count() const { return count_; }
  bool Empty() const { return data_ == nullptr; }
  T& operator[](uint32_t i) const { return data_[i]; }
  T* begin() const { return data_; }
  T* end() const { return data_ + count_; }
  uint32_t References() const { return data_ ? *Counter() : 0; }

  void Reset() {
    Release();
    data_ = nullptr;
    count_ = 0;
  }

 private:
  // The header is padded to the element's alignment; the counter is its last four bytes.
  static constexpr size_t kHeader = alignof(T) > 4 ? alignof(T) : 4;

  void Allocate(uint32_t count) {
    size_t bytes = (static_cast<size_t>(count) * sizeof(T) + 3) & ~static_cast<size_t>(3);
    auto* block = static_cast<char*>(std::malloc(kHeader + bytes));
    if (!block) throw std::bad_alloc();
    data_ = reinterpret_cast<T*>(block + kHeader);
    count_ = count;
    *Counter() = 1;
  }
  uint32_t* Counter() const { return reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(data_) - 4); }
  void AddRef() const {
    if (data_) ++*Counter();
  }
  void Release() {
    if (data_ && --*Counter() == 0) std::free(reinterpret_cast<char*>(data_) - kHeader);
  }

  T* data_ = nullptr;
  uint32_t count_ = 0;
};

}  // namespace korvo
