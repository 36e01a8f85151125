// Work storage for the numerics: a small inline buffer for the sizes the
// colour code uses, a heap block beyond it. Replaces fixed-size work arrays so
// that no input size can overrun them; ok() is false when the heap is short.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

// The largest element count a work block may ask for.
inline constexpr long long kNumScratchMaxCount = static_cast<long long>(PTRDIFF_MAX / sizeof(double));

template <std::size_t Inline>
class NumScratch {
public:
    explicit NumScratch(long long count)
    {
        if (count <= static_cast<long long>(Inline)) {
            data_ = inline_;
        } else if (count <= kNumScratchMaxCount) {
            heap_.reset(new (std::nothrow) double[static_cast<std::size_t>(count)]);
            data_ = heap_.get();
        }
    }
    NumScratch(const NumScratch&) = delete;
    NumScratch& operator=(const NumScratch&) = delete;

    bool ok() const { return data_ != nullptr; }
    double* data() { return data_; }
    double& operator[](std::size_t i) { return data_[i]; }

private:
    double inline_[Inline > 0 ? Inline : 1];
    std::unique_ptr<double[]> heap_;
    double* data_ = nullptr;
};

// A heap-only work block (zero-filled), for buffers whose size is always
// input-dependent. ok() is false when memory is short.
class NumWorkBuffer {
public:
    explicit NumWorkBuffer(long long count)
    {
        if (count > kNumScratchMaxCount) return;
        if (count > 0) data_.reset(new (std::nothrow) double[static_cast<std::size_t>(count)]());
        else data_.reset(new (std::nothrow) double[1]());
    }
    bool ok() const { return data_ != nullptr; }
    double* data() { return data_.get(); }
    double& operator[](std::size_t i) { return data_[i]; }

private:
    std::unique_ptr<double[]> data_;
};
