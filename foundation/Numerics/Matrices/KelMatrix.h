// Dense matrices and vectors whose element buffer is shared by reference
// counting (copying shares), or borrowed from outside without being owned.
// Counter: null = no buffer, +n = owned and shared by n, -n = borrowed and
// shared by n. Instantiated for double and int.
#pragma once
#include "foundation/System/StatusCode.h"

#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

// Set to 0 by every construction with a size, to 21002 when it cannot
// allocate (20003 when a shape does not fit the capacity asked for); code
// that constructs temporaries reads it to detect the failure.
extern int kelMatrixLastError;

class kelMatrixSize {
public:
    int rows = 0;
    int columns = 0;
};

template <typename T>
class kelMatrixCtG : public kelMatrixSize {
public:
    int capacity = 0;
    T* elements = nullptr;
    int* counter = nullptr;

    kelMatrixCtG() = default;
    kelMatrixCtG(int rowCount, int columnCount) { Construct(rowCount, columnCount, Product(rowCount, columnCount)); }
    kelMatrixCtG(int rowCount, int columnCount, int capacityCount)
    {
        Construct(rowCount, columnCount, capacityCount);
    }
    // Shares the other's buffer.
    kelMatrixCtG(const kelMatrixCtG& other) { ShareFrom(other); }
    kelMatrixCtG& operator=(const kelMatrixCtG& other)
    {
        ShareFrom(other);
        return *this;
    }
    ~kelMatrixCtG() { Release(); }

    // Drops this matrix's buffer and shares the other's.
    virtual void ShareFrom(const kelMatrixCtG& other);
    // Makes this matrix an independent copy of the other's shape and elements.
    virtual StatusCode CopyFrom(const kelMatrixCtG& other);

    void Release();
    // Keeps the buffer when it is big enough (its values read in the new
    // shape); otherwise a new buffer; 2001 when a shared buffer would go.
    StatusCode Resize(int rowCount, int columnCount);
    StatusCode ResizeWithCapacity(int rowCount, int columnCount, int capacityCount);
    void Fill(T value);
    // Uses an outside buffer of rows x columns elements without owning it.
    StatusCode AttachBuffer(T* buffer, int rowCount, int columnCount);
    StatusCode SetFromArray(const T* array, int rowCount, int columnCount);
    // Index of the first element of largest absolute value; 0 when empty.
    int IndexOfMaxAbs() const;

    T& operator[](int i) { return elements[i]; }
    const T& operator[](int i) const { return elements[i]; }
    T& At(int r, int c) { return elements[r * columns + c]; }
    const T& At(int r, int c) const { return elements[r * columns + c]; }

protected:
    bool IsShared() const { return counter && (*counter > 1 || *counter < -1); }
    void SwapBuffers(kelMatrixCtG& other);

private:
    static long long Product(int rowCount, int columnCount);
    void Construct(int rowCount, int columnCount, long long capacityCount);
};

template <typename T>
class kelMatrixG : public kelMatrixCtG<T> {
public:
    using kelMatrixCtG<T>::kelMatrixCtG;
    kelMatrixG() = default;
    kelMatrixG(const kelMatrixG& other) : kelMatrixCtG<T>(other) {}
    kelMatrixG& operator=(const kelMatrixG& other)
    {
        this->ShareFrom(other);
        return *this;
    }
    void ShareFrom(const kelMatrixCtG<T>& other) override { kelMatrixCtG<T>::ShareFrom(other); }
};

// A 1 x n matrix used as a vector of n doubles.
template <typename T>
class kelVectorG : public kelMatrixG<T> {
public:
    kelVectorG() = default;
    explicit kelVectorG(int n) : kelMatrixG<T>(1, n) {}
    kelVectorG(const kelVectorG& other) : kelMatrixG<T>(other) {}
    kelVectorG& operator=(const kelVectorG& other)
    {
        this->ShareFrom(other);
        return *this;
    }
    int Size() const { return this->columns; }
    void Scale(T s);
    // element i += s * other element i for each column of this vector that
    // the other vector also has.
    void AddScaled(const kelVectorG& other, T s);
};

// A vector of ints (index lists).
template <typename T>
class kelVectorCtG : public kelMatrixCtG<T> {
public:
    kelVectorCtG() = default;
    explicit kelVectorCtG(int n) : kelMatrixCtG<T>(1, n) {}
    kelVectorCtG(const kelVectorCtG& other) : kelMatrixCtG<T>(other) {}
    kelVectorCtG& operator=(const kelVectorCtG& other)
    {
        this->ShareFrom(other);
        return *this;
    }
    int Size() const { return this->columns; }
};

// The indices 0 .. n-1 of the values ordered so that the values ascend, in
// the shape of the values.
kelVectorCtG<int> kelSortOrder(const kelVectorG<double>& values);

// ---- implementation -------------------------------------------------------

template <typename T>
long long kelMatrixCtG<T>::Product(int rowCount, int columnCount)
{
    return static_cast<long long>(rowCount) * columnCount;
}

template <typename T>
void kelMatrixCtG<T>::Construct(int rowCount, int columnCount, long long capacityCount)
{
    kelMatrixLastError = kStatusOk;
    if (capacityCount <= 0) return;
    if (capacityCount > INT32_MAX) {
        kelMatrixLastError = kStatusOutOfMemory;
        return;
    }
    if (Product(rowCount, columnCount) > capacityCount) {
        kelMatrixLastError = kStatusIllegalArgument;  // the shape would not fit the buffer
        return;
    }
    T* block = new (std::nothrow) T[static_cast<size_t>(capacityCount)]();
    int* cell = block ? new (std::nothrow) int(1) : nullptr;
    if (!cell) {
        delete[] block;
        kelMatrixLastError = kStatusOutOfMemory;
        return;
    }
    rows = rowCount;
    columns = columnCount;
    capacity = static_cast<int>(capacityCount);
    elements = block;
    counter = cell;
}

template <typename T>
void kelMatrixCtG<T>::ShareFrom(const kelMatrixCtG& other)
{
    if (&other == this) return;
    Release();
    rows = other.rows;
    columns = other.columns;
    capacity = other.capacity;
    elements = other.elements;
    counter = other.counter;
    if (counter) *counter += *counter > 0 ? 1 : -1;
}

template <typename T>
StatusCode kelMatrixCtG<T>::CopyFrom(const kelMatrixCtG& other)
{
    if (&other == this) return kStatusOk;
    StatusCode status = ResizeWithCapacity(other.rows, other.columns, other.capacity);
    if (status != kStatusOk) return status;
    for (int r = 0; r < other.rows; ++r)
        for (int c = 0; c < other.columns; ++c) elements[r * columns + c] = other.elements[r * other.columns + c];
    return kStatusOk;
}

template <typename T>
void kelMatrixCtG<T>::Release()
{
    if (counter) {
        if (*counter < 0) {
            if (++*counter == 0) delete counter;  // borrowed: never free the elements
        } else if (--*counter == 0) {
            delete[] elements;
            delete counter;
        }
    }
    rows = columns = capacity = 0;
    elements = nullptr;
    counter = nullptr;
}

template <typename T>
void kelMatrixCtG<T>::SwapBuffers(kelMatrixCtG& other)
{
    std::swap(rows, other.rows);
    std::swap(columns, other.columns);
    std::swap(capacity, other.capacity);
    std::swap(elements, other.elements);
    std::swap(counter, other.counter);
}

template <typename T>
StatusCode kelMatrixCtG<T>::Resize(int rowCount, int columnCount)
{
    long long wanted = Product(rowCount, columnCount);
    if (wanted <= capacity) {
        rows = rowCount;
        columns = columnCount;
        return kStatusOk;
    }
    if (IsShared()) return kStatusNoObject;
    kelMatrixCtG fresh(rowCount, columnCount);
    if (!fresh.counter) return kStatusOutOfMemory;
    SwapBuffers(fresh);
    return kStatusOk;
}

template <typename T>
StatusCode kelMatrixCtG<T>::ResizeWithCapacity(int rowCount, int columnCount, int capacityCount)
{
    // A shape must fit its buffer; no capacity only takes an empty shape.
    if (Product(rowCount, columnCount) > (capacityCount > 0 ? capacityCount : 0)) return kStatusIllegalArgument;
    if (capacityCount == capacity && rowCount == rows && columnCount == columns) return kStatusOk;
    if (IsShared() && capacityCount > 0) return kStatusNoObject;
    if (capacityCount == capacity) {
        rows = rowCount;
        columns = columnCount;
        return kStatusOk;
    }
    kelMatrixCtG fresh(rowCount, columnCount, capacityCount);
    if (kelMatrixLastError != kStatusOk) return static_cast<StatusCode>(kelMatrixLastError);
    SwapBuffers(fresh);
    return kStatusOk;
}

template <typename T>
void kelMatrixCtG<T>::Fill(T value)
{
    int count = rows * columns;
    for (int i = 0; i < count; ++i) elements[i] = value;
}

template <typename T>
StatusCode kelMatrixCtG<T>::AttachBuffer(T* buffer, int rowCount, int columnCount)
{
    Release();
    long long count = Product(rowCount, columnCount);
    if (count <= 0) return kStatusOk;
    if (count > INT32_MAX) return kStatusIllegalArgument;
    int* cell = new (std::nothrow) int(-1);
    if (!cell) return kStatusOutOfMemory;
    rows = rowCount;
    columns = columnCount;
    capacity = static_cast<int>(count);
    elements = buffer;
    counter = cell;
    return kStatusOk;
}

template <typename T>
StatusCode kelMatrixCtG<T>::SetFromArray(const T* array, int rowCount, int columnCount)
{
    StatusCode status = Resize(rowCount, columnCount);
    if (status != kStatusOk) return status;
    int count = rows * columns;
    for (int i = 0; i < count; ++i) elements[i] = array[i];
    return kStatusOk;
}

template <typename T>
int kelMatrixCtG<T>::IndexOfMaxAbs() const
{
    int count = rows * columns;
    int best = 0;
    T bestValue = 0;
    for (int i = 0; i < count; ++i) {
        T a = elements[i] < 0 ? -elements[i] : elements[i];
        if (a > bestValue) {
            bestValue = a;
            best = i;
        }
    }
    return best;
}

template <typename T>
void kelVectorG<T>::Scale(T s)
{
    for (int i = 0; i < this->columns; ++i) this->elements[i] *= s;
}

template <typename T>
void kelVectorG<T>::AddScaled(const kelVectorG& other, T s)
{
    int count = this->columns < other.columns ? this->columns : other.columns;
    for (int i = 0; i < count; ++i) this->elements[i] += s * other.elements[i];
}
