// LTVector: a growable vector of doubles with arithmetic, norms, 8/16-bit
// quantisation and a text form; the value the LT transforms exchange. A value
// class: copies are deep and there is no reference count.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>

#include "colorimetry/LT/LTStatus.h"

class LTVector {
public:
    LTVector() = default;
    LTVector(const LTVector& other);
    // Storage for n doubles whose values are undefined until set (empty when
    // that much cannot be allocated).
    explicit LTVector(uint32_t n);
    LTVector& operator=(const LTVector& other);
    virtual ~LTVector();

    // SetCount to the list's length, then its values.
    virtual LTStatus SetList(std::initializer_list<double> values);
    virtual LTStatus Assign(const LTVector& other);
    virtual LTStatus GetValues(double* out) const;
    virtual double* GetData();
    virtual const double* GetData() const;
    virtual LTStatus Set(uint32_t n, const double* values);
    virtual LTStatus SetValues(const double* values);
    virtual uint32_t GetCount() const;
    // Grows to exactly n when n exceeds the capacity, keeping the values; the
    // capacity never shrinks. 21002 when the memory is not there (unchanged).
    virtual LTStatus SetCount(uint32_t n);

    // Value i quantised within min i .. max i, and back.
    virtual LTStatus ToWords(uint16_t* out, const LTVector& min, const LTVector& max) const;
    virtual LTStatus FromWords(const uint16_t* words, const LTVector& min, const LTVector& max);
    virtual LTStatus ToBytes(uint8_t* out, const LTVector& min, const LTVector& max) const;
    virtual LTStatus FromBytes(const uint8_t* bytes, const LTVector& min, const LTVector& max);
    // The values as "%7.2f" each (above 1e6 in magnitude "%.2e"), in the C
    // locale. A text longer than the buffer is cut there, terminated, and
    // reported (20215 of the vector module).
    virtual LTStatus ToText(char* text, size_t size) const;
    // Count numbers from the text; 20003 when fewer are there.
    virtual LTStatus FromText(const char* text);

    virtual LTStatus Fill(double x);
    virtual LTStatus Clamp(double lo, double hi);
    virtual LTStatus Normalize();
    virtual double Sum() const;
    virtual double Mean() const;
    virtual double Length() const;
    virtual double SumOfSquares() const;
    virtual LTStatus Add(const LTVector& other);
    virtual LTStatus Subtract(const LTVector& other);
    // Over the shorter of the two counts.
    virtual double Dot(const LTVector& other) const;
    // Stops at the first zero divisor; the elements before stay divided.
    virtual LTStatus DivideBy(const LTVector& other);
    virtual LTStatus PowBy(const LTVector& other);
    virtual double Cosine(const LTVector& other) const;
    virtual LTStatus AddScalar(double x);
    virtual LTStatus SubtractScalar(double x);
    virtual LTStatus MultiplyBy(const LTVector& other);
    virtual LTStatus Scale(double x);
    virtual LTStatus DivideByScalar(double x);
    virtual LTStatus PowScalar(double x);

    uint32_t GetCapacity() const { return capacity_; }

private:
    // The element-wise operations that need equal counts.
    template <typename Operation>
    LTStatus ElementWise(const LTVector& other, Operation operation);

    std::unique_ptr<double[]> values_;
    uint32_t capacity_ = 0;
    uint32_t count_ = 0;
};
