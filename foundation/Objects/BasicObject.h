// The reference-counted root of every framework class, stream and colour
// object. A new object starts with count 1; Release destroys it with the last
// reference.
#pragma once
#include <cstdint>

class TBasicObject {
public:
    TBasicObject() = default;
    TBasicObject(const TBasicObject&) = delete;
    TBasicObject& operator=(const TBasicObject&) = delete;
    virtual ~TBasicObject() = default;

    // Adds a reference.
    virtual void Retain() { ++refCount_; }
    // The references beyond the creator's (count - 1).
    virtual uint32_t GetRetainCount() const { return refCount_ - 1; }
    // At count 1 destroys the object and answers 0; above 1 drops one
    // reference and answers the new count; at 0 does nothing.
    virtual uint32_t Release()
    {
        if (refCount_ == 0) return 0;
        if (refCount_ == 1) {
            refCount_ = 0;
            delete this;
            return 0;
        }
        return --refCount_;
    }

private:
    uint32_t refCount_ = 1;
};
