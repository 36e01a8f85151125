// The exception framework of the colorimetry library: every exception is both a
// standard exception (catchable as std::exception, std::runtime_error ...) and a
// traceable one that records where it was raised and every guarded operation
// it passed on its way out (see ExceptionGuard.h).
#pragma once

#include <exception>
#include <new>
#include <ostream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace Corvane::Utilities::Exceptions {

// The process-wide trace switch: when on, what() appends the trace to the
// message. It is off when the process starts and the program never turns it on.
bool IsExceptionTraceEnabled();

// For tests only: the diagnostic form of what() is otherwise unreachable.
void SetExceptionTraceEnabledForTesting(bool enabled);

// "Class::Operation(): file:line", one trace entry.
std::string FormatTraceLocation(const std::string& className, const std::string& operationName,
                                const std::string& file, long line);

// The run-time type name as people read it (demangled where the platform can).
std::string ReadableTypeName(const std::type_info& type);

// The traceable half: an ordered list of location texts, oldest first.
class TraceableException {
public:
    virtual ~TraceableException();
    virtual const char* what() const noexcept = 0;

    void AddTrace(const std::string& location);
    // Every entry, oldest first, each followed by a line feed.
    std::ostream& WriteTrace(std::ostream& out) const;
    void ClearTrace();

protected:
    TraceableException() = default;
    TraceableException(const TraceableException&) = default;
    TraceableException& operator=(const TraceableException&) = default;

private:
    std::vector<std::string> trace_;
};

class TraceableExceptionAdapter : public TraceableException {
public:
    ~TraceableExceptionAdapter() override;
    const char* what() const noexcept override { return GetStdMessage(); }
    // The message of the standard exception beside this one.
    virtual const char* GetStdMessage() const noexcept = 0;

protected:
    TraceableExceptionAdapter() = default;
    TraceableExceptionAdapter(const TraceableExceptionAdapter&) = default;
    TraceableExceptionAdapter& operator=(const TraceableExceptionAdapter&) = default;

    // The message, a line feed and the trace, kept in `store`; the plain
    // message if the text cannot be built.
    const char* ComposeTracedText(std::string& store) const noexcept;
};

// The standard half over the standard class E: what() shows GetText().
template <class E>
class StdExceptionAdapter : public E {
public:
    ~StdExceptionAdapter() override = default;
    const char* what() const noexcept override { return GetText(); }
    virtual const char* GetText() const noexcept = 0;

protected:
    using E::E;
    StdExceptionAdapter() = default;
    StdExceptionAdapter(const StdExceptionAdapter&) = default;
    StdExceptionAdapter& operator=(const StdExceptionAdapter&) = default;
};

// The message of the standard part. The allocation and cast failures have
// fixed texts of their own, the same on every platform.
template <class E>
const char* StandardPartMessage(const E& part) noexcept
{
    if constexpr (std::is_same_v<E, std::bad_alloc>)
        return "bad allocation";
    else if constexpr (std::is_same_v<E, std::bad_cast>)
        return "bad cast";
    else if constexpr (std::is_same_v<E, std::bad_typeid>)
        return "bad typeid";
    else
        return part.E::what();
}

// Both halves joined: one what() serves both bases.
template <class E>
class ExceptionAdapter : public StdExceptionAdapter<E>, public TraceableExceptionAdapter {
public:
    ~ExceptionAdapter() override = default;

    const char* what() const noexcept override
    {
        if (!IsExceptionTraceEnabled())
            return GetStdMessage();
        return ComposeTracedText(composedText_);
    }
    const char* GetText() const noexcept override { return what(); }
    const char* GetStdMessage() const noexcept override
    {
        return StandardPartMessage<E>(*this);
    }

protected:
    // The standard part keeps the message up to its first zero character.
    ExceptionAdapter(const std::string& message, const std::string& location)
        : StdExceptionAdapter<E>(std::string(message.c_str()))
    {
        AddTrace(location);
    }
    explicit ExceptionAdapter(const std::string& location) { AddTrace(location); }
    ExceptionAdapter(const ExceptionAdapter&) = default;
    ExceptionAdapter& operator=(const ExceptionAdapter&) = default;

private:
    mutable std::string composedText_;
};

// The logic family: (message, location).
class LogicException : public ExceptionAdapter<std::logic_error> {
public:
    LogicException(const std::string& message, const std::string& location);
    ~LogicException() override;
};

class DomainException : public ExceptionAdapter<std::domain_error> {
public:
    DomainException(const std::string& message, const std::string& location);
    ~DomainException() override;
};

class InvalidArgumentException : public ExceptionAdapter<std::invalid_argument> {
public:
    InvalidArgumentException(const std::string& message, const std::string& location);
    ~InvalidArgumentException() override;
};

class LengthException : public ExceptionAdapter<std::length_error> {
public:
    LengthException(const std::string& message, const std::string& location);
    ~LengthException() override;
};

class OutOfRangeException : public ExceptionAdapter<std::out_of_range> {
public:
    OutOfRangeException(const std::string& message, const std::string& location);
    ~OutOfRangeException() override;
};

// The runtime family: (message, location).
class RuntimeException : public ExceptionAdapter<std::runtime_error> {
public:
    RuntimeException(const std::string& message, const std::string& location);
    ~RuntimeException() override;
};

class OverflowException : public ExceptionAdapter<std::overflow_error> {
public:
    OverflowException(const std::string& message, const std::string& location);
    ~OverflowException() override;
};

class UnderflowException : public ExceptionAdapter<std::underflow_error> {
public:
    UnderflowException(const std::string& message, const std::string& location);
    ~UnderflowException() override;
};

class RangeException : public ExceptionAdapter<std::range_error> {
public:
    RangeException(const std::string& message, const std::string& location);
    ~RangeException() override;
};

// The fixed-text classes: (location) only.
class BadAllocException : public ExceptionAdapter<std::bad_alloc> {
public:
    explicit BadAllocException(const std::string& location);
    ~BadAllocException() override;
};

class BadCastException : public ExceptionAdapter<std::bad_cast> {
public:
    explicit BadCastException(const std::string& location);
    ~BadCastException() override;
};

class BadTypeidException : public ExceptionAdapter<std::bad_typeid> {
public:
    explicit BadTypeidException(const std::string& location);
    ~BadTypeidException() override;
};

// Access through a null pointer; the pointer only tells its type.
class NullPointerException : public RuntimeException {
public:
    template <class T>
    NullPointerException(const T* /*pointer*/, const std::string& location)
        : RuntimeException(MessageFor(typeid(T)), location)
    {
    }
    ~NullPointerException() override;

private:
    static std::string MessageFor(const std::type_info& type);
};

// Throws the framework exception that stands for a caught standard exception,
// chosen by its exact dynamic type.
[[noreturn]] void ThrowTraceableFromStd(const std::string& location, const std::exception& caught);

}  // namespace Corvane::Utilities::Exceptions
