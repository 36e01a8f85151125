// LTVector: storage that only grows, element loops, quantisation through the
// shared quantisers and the text form through the shared real formatter.
#include "colorimetry/LT/LTVector.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "foundation/Numerics/Arithmetic/NumQuantize.h"
#include "foundation/Text/StrUtils.h"

// Values live in one owned array with a capacity and a count, and SetCount is where the array is
// replaced and the count changes. Copies, lists and decoded codes pass through it before they
// write elements, so a failed allocation is noticed first. The arithmetic works in place and
// returns a status, while the measures return plain numbers. Before the first allocation the array
// is null with a count of 0, which the loops and guarded copies rely on.
LTVector::LTVector(const LTVector& other)
{
    Set(other.count_, other.values_.get());
}

LTVector::LTVector(uint32_t n)
{
    // A constructor cannot return the status; if the allocation fails, the count stays 0, and a
    // caller can tell by GetCount.
    SetCount(n);
}

LTVector& LTVector::operator=(const LTVector& other)
{
    // The status is dropped here, and on failure the old values remain. Call Assign directly where
    // that has to be noticed.
    Assign(other);
    return *this;
}

LTVector::~LTVector() = default;

LTStatus LTVector::SetList(std::initializer_list<double> values)
{
    // Unlike a variable argument list, nothing is written unless the
    // storage is there.
    const LTStatus status = SetCount(uint32_t(values.size()));
    if (status != 0) return status;
    std::copy(values.begin(), values.end(), values_.get());
    return 0;
}

LTStatus LTVector::Assign(const LTVector& other)
{
    // Besides saving work, this keeps std::copy from running on a range that starts at its own
    // destination, which it does not allow.
    if (&other == this) return 0;
    return Set(other.count_, other.values_.get());
}

LTStatus LTVector::GetValues(double* out) const
{
    // The caller provides room for GetCount values.
    if (count_ > 0) std::copy(values_.get(), values_.get() + count_, out);
    return 0;
}

double* LTVector::GetData()
{
    // The pointer is null before the first allocation and stale as soon as SetCount grows the
    // array, so fetch it again after a resize.
    return values_.get();
}

const double* LTVector::GetData() const
{
    return values_.get();
}

LTStatus LTVector::Set(uint32_t n, const double* values)
{
    // The values must not lie in this vector's own array, since growing would free them before
    // they are copied.
    const LTStatus status = SetCount(n);
    if (status != 0) return status;
    return SetValues(values);
}

LTStatus LTVector::SetValues(const double* values)
{
    if (count_ > 0) std::copy(values, values + count_, values_.get());
    return 0;
}

uint32_t LTVector::GetCount() const
{
    return count_;
}

LTStatus LTVector::SetCount(uint32_t n)
{
    // With capacity 4 and count 2, a count of 3 reuses the array and exposes whatever the third
    // place held; a count of 6 allocates six zeros and copies the two values in.
    if (n > capacity_) {
        std::unique_ptr<double[]> grown(new (std::nothrow) double[n]());
        if (!grown) return kStatusOutOfMemory;
        if (count_ > 0) std::copy(values_.get(), values_.get() + count_, grown.get());
        // The old array is given up only now, after the new one is filled, so a failed allocation
        // changes nothing.
        values_ = std::move(grown);
        capacity_ = n;
    }
    count_ = n;
    return 0;
}

namespace {

// value i quantised within min i .. max i by the quantiser of the width.
template <typename Code>
LTStatus Quantise(const LTVector& v, Code* out, const LTVector& min, const LTVector& max,
                  Code (*quantise)(double, double, double))
{
    const uint32_t n = v.GetCount();
    // All checks come before the first write, so a refused call leaves the output untouched.
    if (out == nullptr || min.GetCount() != n || max.GetCount() != n) return kLTVectorIllegalArgument;
    for (uint32_t i = 0; i < n; ++i) out[i] = quantise(v.GetData()[i], min.GetData()[i], max.GetData()[i]);
    return 0;
}

template <typename Code>
LTStatus Dequantise(LTVector& v, const Code* codes, const LTVector& min, const LTVector& max,
                    double (*dequantise)(uint32_t, double, double))
{
    if (codes == nullptr || min.GetCount() != max.GetCount()) return kLTVectorIllegalArgument;
    // The limits decide the length: the vector takes their count whatever it held before, and
    // codes must have as many entries.
    const LTStatus status = v.SetCount(min.GetCount());
    if (status != 0) return status;
    for (uint32_t i = 0; i < v.GetCount(); ++i)
        v.GetData()[i] = dequantise(codes[i], min.GetData()[i], max.GetData()[i]);
    return 0;
}

}  // namespace

LTStatus LTVector::ToWords(uint16_t* out, const LTVector& min, const LTVector& max) const
{
    return Quantise(*this, out, min, max, NumQuantize16);
}

LTStatus LTVector::FromWords(const uint16_t* words, const LTVector& min, const LTVector& max)
{
    return Dequantise(*this, words, min, max, NumDequantize16);
}

LTStatus LTVector::ToBytes(uint8_t* out, const LTVector& min, const LTVector& max) const
{
    return Quantise(*this, out, min, max, NumQuantize8);
}

LTStatus LTVector::FromBytes(const uint8_t* bytes, const LTVector& min, const LTVector& max)
{
    return Dequantise(*this, bytes, min, max, NumDequantize8);
}

LTStatus LTVector::ToText(char* text, size_t size) const
{
    if (text == nullptr || size == 0) return kLTVectorIllegalArgument;
    // Terminated at once, so a failing formatter leaves an empty text and not old content.
    text[0] = '\0';
    if (count_ == 0) return 0;
    // Room for the widest value ("%.2e" of -1.8e308, "-inf") times the count.
    std::string full(size_t(count_) * 32 + 1, '\0');
    const StatusCode status = StrFormatReals(int32_t(count_), values_.get(), nullptr, full.data(), full.size());
    if (status != kStatusOk) return LTMakeStatus(kLTModuleVector, status);
    const size_t length = std::strlen(full.c_str());
    // For a text of 21 characters and a size of 10, nine are kept, and the shortfall is reported
    // below.
    const size_t kept = std::min(length, size - 1);
    std::memcpy(text, full.data(), kept);
    text[kept] = '\0';
    return kept < length ? kLTVectorBufferTooSmall : 0;
}

LTStatus LTVector::FromText(const char* text)
{
    if (text == nullptr) return kLTVectorIllegalArgument;
    // The current count says how many numbers are expected, so set it before the call. An empty
    // vector accepts whatever text it is given.
    if (count_ == 0) return 0;
    // Parsing goes to a separate array so that a text with too few numbers leaves the present
    // values intact.
    std::unique_ptr<double[]> parsed(new (std::nothrow) double[count_]);
    if (!parsed) return kStatusOutOfMemory;
    if (StrParseFloats(text, int32_t(count_), parsed.get()) != kStatusOk) return kLTVectorIllegalArgument;
    return SetValues(parsed.get());
}

LTStatus LTVector::Fill(double x)
{
    std::fill(values_.get(), values_.get() + count_, x);
    return 0;
}

LTStatus LTVector::Clamp(double lo, double hi)
{
    // The upper limit is applied last and wins when the limits are crossed: with lo 5 and hi 1
    // every number becomes 1. NaN fails both comparisons and passes through.
    for (uint32_t i = 0; i < count_; ++i) {
        double v = values_[i];
        if (v < lo) v = lo;
        if (v > hi) v = hi;
        values_[i] = v;
    }
    return 0;
}

LTStatus LTVector::Normalize()
{
    // {3, 4} has length 5 and becomes about {0.6, 0.8}. A zero or empty vector has no direction
    // and is returned unchanged with the error.
    const double length = Length();
    if (length == 0.0) return kLTVectorDivZero;
    return Scale(1.0 / length);
}

double LTVector::Sum() const
{
    double sum = 0.0;
    for (uint32_t i = 0; i < count_; ++i) sum += values_[i];
    return sum;
}

double LTVector::Mean() const
{
    // The test avoids 0/0 for an empty vector.
    return count_ == 0 ? 0.0 : Sum() / count_;
}

double LTVector::Length() const
{
    // This is the Euclidean norm, not the number of elements.
    return std::sqrt(SumOfSquares());
}

double LTVector::SumOfSquares() const
{
    double sum = 0.0;
    for (uint32_t i = 0; i < count_; ++i) sum += values_[i] * values_[i];
    return sum;
}

template <typename Operation>
LTStatus LTVector::ElementWise(const LTVector& other, Operation operation)
{
    // Tested before the loop, so unequal counts change nothing. The other operand may be this
    // vector, as each element is read before it is overwritten.
    if (other.count_ != count_) return kStatusMathDimMismatch;
    for (uint32_t i = 0; i < count_; ++i) values_[i] = operation(values_[i], other.values_[i]);
    return 0;
}

LTStatus LTVector::Add(const LTVector& other)
{
    return ElementWise(other, [](double a, double b) { return a + b; });
}

LTStatus LTVector::Subtract(const LTVector& other)
{
    return ElementWise(other, [](double a, double b) { return a - b; });
}

double LTVector::Dot(const LTVector& other) const
{
    const uint32_t n = std::min(count_, other.count_);
    double sum = 0.0;
    for (uint32_t i = 0; i < n; ++i) sum += values_[i] * other.values_[i];
    return sum;
}

LTStatus LTVector::DivideBy(const LTVector& other)
{
    if (other.count_ != count_) return kStatusMathDimMismatch;
    for (uint32_t i = 0; i < count_; ++i) {
        // {6, 8, 9} by {2, 0, 3} ends as {3, 8, 9} with the error.
        if (other.values_[i] == 0.0) return kLTVectorDivZero;
        values_[i] /= other.values_[i];
    }
    return 0;
}

LTStatus LTVector::PowBy(const LTVector& other)
{
    // A negative base with a fractional exponent gives NaN, and the status is still 0.
    return ElementWise(other, [](double a, double b) { return std::pow(a, b); });
}

double LTVector::Cosine(const LTVector& other) const
{
    const double lengths = Length() * other.Length();
    // A zero or empty operand gives 0 instead of a division by zero. With unequal counts the
    // product covers the shared elements, but each length covers its whole vector.
    return lengths > 0.0 ? Dot(other) / lengths : 0.0;
}

LTStatus LTVector::AddScalar(double x)
{
    for (uint32_t i = 0; i < count_; ++i) values_[i] += x;
    return 0;
}

LTStatus LTVector::SubtractScalar(double x)
{
    return AddScalar(-x);
}

LTStatus LTVector::MultiplyBy(const LTVector& other)
{
    return ElementWise(other, [](double a, double b) { return a * b; });
}

LTStatus LTVector::Scale(double x)
{
    for (uint32_t i = 0; i < count_; ++i) values_[i] *= x;
    return 0;
}

LTStatus LTVector::DivideByScalar(double x)
{
    if (x == 0.0) return kLTVectorDivZero;
    // Multiplying by the reciprocal rounds twice, so results can differ in the last digit from a
    // true division: 49 by 49 comes out just below 1.
    return Scale(1.0 / x);
}

LTStatus LTVector::PowScalar(double x)
{
    for (uint32_t i = 0; i < count_; ++i) values_[i] = std::pow(values_[i], x);
    return 0;
}
