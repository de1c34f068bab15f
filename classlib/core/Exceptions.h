// Exception hierarchy of the class library.
//
// Every failure the library reports is an `Exception` (or a class derived from it). A derived
// class only adds a constructor and overrides ClassName(); the message box code reads Message()
// and ClassName(). Throw with a plain `throw EFoo("text")`: the Windows build records the raise
// address of every throw (see RaiseAddress()).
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

    // Code address of the throw that raised this object: set by the throw hook of the Windows
    // build (Raise.cpp), else the address where the object was constructed; may be null.
    void* RaiseAddress() const { return m_raiseAddress; }
    void SetRaiseAddress(void* address) { m_raiseAddress = address; }

private:
    std::string m_message;
    void* m_raiseAddress = nullptr;
};

#define PLAYER_DECLARE_EXCEPTION(Name, Base)                            \
    class Name : public Base {                                          \
    public:                                                             \
        using Base::Base;                                               \
        const char* ClassName() const override { return #Name; }        \
    }

// Silent: the message loop shows nothing for it.
class EAbort : public Exception {
public:
    EAbort() : Exception("Operation aborted") {}
    using Exception::Exception;
    const char* ClassName() const override { return "EAbort"; }
};

PLAYER_DECLARE_EXCEPTION(EComponentError, Exception);
PLAYER_DECLARE_EXCEPTION(EInvalidOperation, Exception);
PLAYER_DECLARE_EXCEPTION(EStreamError, Exception);
PLAYER_DECLARE_EXCEPTION(EReadError, EStreamError);          // stored description cannot be read
PLAYER_DECLARE_EXCEPTION(EClassNotFound, EReadError);        // unknown class name in a description
PLAYER_DECLARE_EXCEPTION(EResNotFound, Exception);           // description resource missing
PLAYER_DECLARE_EXCEPTION(EPropertyError, Exception);
PLAYER_DECLARE_EXCEPTION(EOutOfResources, Exception);        // a system object could not be made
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
    EDBEngineError(std::string message, int errorCode) : EDatabaseError(std::move(message)), m_errorCode(errorCode) {}
    EDBEngineError(std::string message, std::vector<Entry> entries);
    const char* ClassName() const override { return "EDBEngineError"; }
    int ErrorCode() const { return m_errorCode; }
    const std::vector<Entry>& Errors() const { return m_entries; }

private:
    int m_errorCode = 0;
    std::vector<Entry> m_entries;
};
