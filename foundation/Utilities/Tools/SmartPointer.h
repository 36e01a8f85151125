// A shared, reference-counted pointer for the colorimetry library's values:
// several SmartPointers share one object and one count; the last one to let go
// destroys the object. Access through an empty one raises NullPointerException.
#pragma once

#include "foundation/Utilities/Tools/Exceptions.h"

#include <cstddef>
#include <utility>

namespace Corvane::Utilities::Tools {

template <class T>
class SmartPointer {
public:
    // Takes ownership of `object`; a null pointer gives an empty SmartPointer.
    explicit SmartPointer(T* object = nullptr) { Adopt(object); }

    SmartPointer(const SmartPointer& other) : count_(other.count_), object_(other.object_)
    {
        if (count_ != nullptr)
            ++*count_;
    }

    // Shares the other's object first, so assigning a SmartPointer to itself
    // (or to another holder of the same object) never destroys it.
    SmartPointer& operator=(const SmartPointer& other)
    {
        SmartPointer shared(other);
        std::swap(count_, shared.count_);
        std::swap(object_, shared.object_);
        return *this;
    }

    ~SmartPointer() { Release(); }

    T* operator->() const
    {
        if (object_ == nullptr)
            ThrowNull("operator->", __LINE__);
        return object_;
    }

    T& operator*() const
    {
        if (object_ == nullptr)
            ThrowNull("operator*", __LINE__);
        return *object_;
    }

    // Whether an object is held (testing needs no access).
    explicit operator bool() const noexcept { return object_ != nullptr; }

    // Lets go of the shared object; the last holder destroys it and the count.
    void Release()
    {
        std::size_t* count = std::exchange(count_, nullptr);
        T* object = std::exchange(object_, nullptr);
        if (count != nullptr && --*count == 0)
            DestroyShared(object, count);
    }

private:
    void Adopt(T* object)
    {
        if (object == nullptr)
            return;
        try {
            count_ = new std::size_t(1);
        } catch (...) {
            delete object;   // the object was handed over: do not leak it
            throw;
        }
        object_ = object;
    }

    // Out of line on purpose: inlined into a caller that releases two holders
    // of one object, the delete makes g++ 12 warn of a use after free that the
    // count rules out.
    [[gnu::noinline]] static void DestroyShared(T* object, std::size_t* count)
    {
        delete object;
        delete count;
    }

    [[noreturn]] static void ThrowNull(const char* operation, long line)
    {
        throw Exceptions::NullPointerException(
            static_cast<T*>(nullptr),
            Exceptions::FormatTraceLocation("SmartPointer", operation, __FILE__, line));
    }

    // Wide enough that no number of holders can wrap it.
    std::size_t* count_ = nullptr;
    T* object_ = nullptr;
};

}  // namespace Corvane::Utilities::Tools
