// Exception hierarchy of the class library.
//
// Every failure the library reports is an `Exception` (or a class derived from it). A derived
// class only adds a constructor and overrides ClassName(); the message box code reads Message()
// and ClassName(). Throw with a plain `throw EFoo("text")`; the object records where it was made
// (see RaiseAddress()).
#pragma once

#include <exception>
#include <string>
#include <vector>

class Exception : public std::exception {
public:
    explicit Exception(std::string message);
    ~Exception() override;

    const std::string& Message() const { return m_message; }
    void SetMessage(std::string message) { m_message = std::move(message); }
    virtual const char* ClassName() const { return "Exception"; }
    const char* what() const noexcept override { return m_message.c_str(); }

    // Code address in the function that made this object, shown by the last-chance box. The
    // base constructor is never inlined and records its return address; every derived
    // constructor is always inlined, so that this return address lies in the raising function.
    // Copies keep it.
    void* RaiseAddress() const { return m_raiseAddress; }

private:
    std::string m_message;
    void* m_raiseAddress = nullptr;
};

// For constructors of derived exceptions: inlined even without optimisation (see RaiseAddress).
#define PLAYER_EXCEPTION_CTOR [[gnu::always_inline]] inline

#define PLAYER_DECLARE_EXCEPTION(Name, Base)                                                   \
    class Name : public Base {                                                                 \
    public:                                                                                    \
        PLAYER_EXCEPTION_CTOR explicit Name(std::string message) : Base(std::move(message)) {} \
        const char* ClassName() const override { return #Name; }                               \
    }

// Silent: the message loop shows nothing for it.
class EAbort : public Exception {
public:
    PLAYER_EXCEPTION_CTOR EAbort() : Exception("Operation aborted") {}
    PLAYER_EXCEPTION_CTOR explicit EAbort(std::string message) : Exception(std::move(message)) {}
    const char* ClassName() const override { return "EAbort"; }
};

PLAYER_DECLARE_EXCEPTION(EComponentError, Exception);
PLAYER_DECLARE_EXCEPTION(EInvalidOperation, Exception);
PLAYER_DECLARE_EXCEPTION(EStreamError, Exception);
PLAYER_DECLARE_EXCEPTION(EReadError, EStreamError);    // stored description cannot be read
PLAYER_DECLARE_EXCEPTION(EClassNotFound, EReadError);  // unknown class name in a description
PLAYER_DECLARE_EXCEPTION(EResNotFound, Exception);     // description resource missing
PLAYER_DECLARE_EXCEPTION(EPropertyError, Exception);
PLAYER_DECLARE_EXCEPTION(EOutOfResources, Exception);  // a system object could not be made
PLAYER_DECLARE_EXCEPTION(EDatabaseError, Exception);
PLAYER_DECLARE_EXCEPTION(EMCIDeviceError, Exception);

// Raised from the database engine's error stack. The entries are copied so the exception
// outlives the engine's state.
class EDBEngineError : public EDatabaseError {
public:
    struct Entry {
        int errorCode = 0;
        std::string message;
    };
    PLAYER_EXCEPTION_CTOR EDBEngineError(std::string message, int errorCode)
        : EDatabaseError(std::move(message)), m_errorCode(errorCode) {}
    PLAYER_EXCEPTION_CTOR EDBEngineError(std::string message, std::vector<Entry> entries)
        : EDatabaseError(std::move(message)), m_entries(std::move(entries)) {
        if (!m_entries.empty())
            m_errorCode = m_entries.front().errorCode;
    }
    const char* ClassName() const override { return "EDBEngineError"; }
    int ErrorCode() const { return m_errorCode; }
    const std::vector<Entry>& Errors() const { return m_entries; }

private:
    int m_errorCode = 0;
    std::vector<Entry> m_entries;
};
