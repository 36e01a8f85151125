// The exception framework: traces, location texts, the fixed-type exception
// classes and the conversion of caught standard exceptions.
#include "foundation/Utilities/Tools/Exceptions.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <sstream>

namespace Corvane::Utilities::Exceptions {

namespace {
// Read anew at each what() call, while traces are recorded whether it is on or off, so a change
// also affects exceptions that already exist. It is a plain bool without synchronisation: change
// it only while no other thread can be in what().
bool traceEnabled = false;
}

bool IsExceptionTraceEnabled()
{
    return traceEnabled;
}

void SetExceptionTraceEnabledForTesting(bool enabled)
{
    traceEnabled = enabled;
}

std::string FormatTraceLocation(const std::string& className, const std::string& operationName,
                                const std::string& file, long line)
{
    // No line feed at the end, because WriteTrace adds one after each entry.
    return className + "::" + operationName + "(): " + file + ":" + std::to_string(line);
}

std::string ReadableTypeName(const std::type_info& type)
{
    int status = 0;
    // With a null buffer __cxa_demangle allocates the result with malloc, so it must go back
    // through free, not delete. The holder also frees it when building the returned string throws.
    const std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    // A name that cannot be demangled is returned in its raw form, so callers get a text either
    // way.
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(type.name());
}

// ---- traces --------------------------------------------------------------

TraceableException::~TraceableException()
{
    ClearTrace();
}

void TraceableException::AddTrace(const std::string& location)
{
    // The constructors of ExceptionAdapter add the place of the throw first; each RunGuarded on
    // the way out then appends its own, so entries run from the innermost operation outwards.
    trace_.push_back(location);
}

std::ostream& TraceableException::WriteTrace(std::ostream& out) const
{
    for (const std::string& entry : trace_)
        out << entry << '\n';
    return out;
}

void TraceableException::ClearTrace()
{
    trace_.clear();
}

TraceableExceptionAdapter::~TraceableExceptionAdapter() = default;

// The returned pointer refers to store and holds only until the next call rewrites it or the
// exception is destroyed. With the message "bad cast" and one entry "A::B(): f.cpp:7" the text is
// "bad cast", a line feed, the entry and a final line feed.
const char* TraceableExceptionAdapter::ComposeTracedText(std::string& store) const noexcept
{
    try {
        std::ostringstream text;
        text << GetStdMessage() << '\n';
        WriteTrace(text);
        store = text.str();
        return store.c_str();
    } catch (...) {
        // Building the text allocates and may throw; letting that out of a noexcept function would
        // end the process.
        return GetStdMessage();
    }
}

// ---- the named classes ---------------------------------------------------

LogicException::LogicException(const std::string& message, const std::string& location)
    : ExceptionAdapter(message, location) {}
// Defined here rather than in the header, so that the class's virtual table and type information
// are emitted in this object file.
LogicException::~LogicException() = default;

DomainException::DomainException(const std::string& message, const std::string& location)
    : ExceptionAdapter(message, location) {}
DomainException::~DomainException() = default;

InvalidArgumentException::InvalidArgumentException(const std::string& message,
                                                   const std::string& location)
    : ExceptionAdapter(message, location) {}
InvalidArgumentException::~InvalidArgumentException() = default;

LengthException::LengthException(const std::string& message, const std::string& location)
    : ExceptionAdapter(message, location) {}
LengthException::~LengthException() = default;

OutOfRangeException::OutOfRangeException(const std::string& message, const std::string& location)
    : ExceptionAdapter(message, location) {}
OutOfRangeException::~OutOfRangeException() = default;

RuntimeException::RuntimeException(const std::string& message, const std::string& location)
    : ExceptionAdapter(message, location) {}
RuntimeException::~RuntimeException() = default;

OverflowException::OverflowException(const std::string& message, const std::string& location)
    : ExceptionAdapter(message, location) {}
OverflowException::~OverflowException() = default;

UnderflowException::UnderflowException(const std::string& message, const std::string& location)
    : ExceptionAdapter(message, location) {}
UnderflowException::~UnderflowException() = default;

RangeException::RangeException(const std::string& message, const std::string& location)
    : ExceptionAdapter(message, location) {}
RangeException::~RangeException() = default;

// No message is taken: what() gets its fixed text from StandardPartMessage.
BadAllocException::BadAllocException(const std::string& location) : ExceptionAdapter(location) {}
BadAllocException::~BadAllocException() = default;

BadCastException::BadCastException(const std::string& location) : ExceptionAdapter(location) {}
BadCastException::~BadCastException() = default;

BadTypeidException::BadTypeidException(const std::string& location) : ExceptionAdapter(location) {}
BadTypeidException::~BadTypeidException() = default;

NullPointerException::~NullPointerException() = default;

// Static because it runs in the constructor's initialiser list, before the object exists. For a
// const int* the text is "accessed null pointer (int)".
std::string NullPointerException::MessageFor(const std::type_info& type)
{
    return "accessed null pointer (" + ReadableTypeName(type) + ")";
}

// ---- conversion of standard exceptions -----------------------------------

void ThrowTraceableFromStd(const std::string& location, const std::exception& caught)
{
    // Exact types only: a class derived from one of these is "any other type".
    const std::type_info& type = typeid(caught);
    // Still owned by caught; the constructors below copy it, so the new exception does not depend
    // on the old one.
    const char* message = caught.what();

    // Each test compares for equality, so at most one matches and their order is free. Tests by
    // base class would need the derived classes first, since std::overflow_error is also a
    // std::runtime_error.
    if (type == typeid(std::runtime_error))
        throw RuntimeException(message, location);
    if (type == typeid(std::overflow_error))
        throw OverflowException(message, location);
    if (type == typeid(std::underflow_error))
        throw UnderflowException(message, location);
    if (type == typeid(std::range_error))
        throw RangeException(message, location);

    if (type == typeid(std::logic_error))
        throw LogicException(message, location);
    if (type == typeid(std::domain_error))
        throw DomainException(message, location);
    if (type == typeid(std::invalid_argument))
        throw InvalidArgumentException(message, location);
    if (type == typeid(std::length_error))
        throw LengthException(message, location);
    if (type == typeid(std::out_of_range))
        throw OutOfRangeException(message, location);

    // From here to the casts the caught message is dropped in favour of the fixed texts.
    if (type == typeid(std::bad_alloc))
        throw BadAllocException(location);
    if (type == typeid(std::bad_typeid))
        throw BadTypeidException(location);
    if (type == typeid(std::bad_cast))
        throw BadCastException(location);

    // The type name goes in front because the original class is lost: a class Foo derived from
    // std::runtime_error with the text "x" arrives as a RuntimeException saying "Foo x", and
    // handlers for Foo no longer match.
    throw RuntimeException(ReadableTypeName(type) + " " + message, location);
}

}  // namespace Corvane::Utilities::Exceptions
