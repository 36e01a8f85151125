// The root of the reference-counted LT objects and the interface through
// which the serialisable ones are written to and read from a property list.
#pragma once
#include <cstdint>

#include "colorimetry/LT/LTStatus.h"

struct PropertyList;

// Starts with one reference, owned by whoever created the object; the last
// Release deletes it.
class LTObject {
public:
    LTObject() = default;
    LTObject(const LTObject&) = delete;
    LTObject& operator=(const LTObject&) = delete;

    virtual void AddRef() { ++references_; }
    virtual void Release()
    {
        if (--references_ == 0) delete this;
    }
    int32_t GetReferenceCount() const { return references_; }

protected:
    virtual ~LTObject() = default;

private:
    int32_t references_ = 1;
};

// Serialisable classes derive from LTObject first and from this second;
// callers reach it with dynamic_cast.
class LTSerializeInterface {
public:
    virtual LTStatus Write(PropertyList* tree) const = 0;
    virtual LTStatus Read(const PropertyList* tree) = 0;

protected:
    virtual ~LTSerializeInterface() = default;
};
