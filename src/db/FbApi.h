#pragma once
// Internal to the database layer: the Firebird OO API and the glue that turns
// its status vectors into our errors. Nothing outside src/db includes this.

#include <firebird/Interface.h>

#include <string>

namespace brenka::fb {

Firebird::IMaster* Master();

// Every attach goes to a server, which checks the credentials. Without this
// a name without a host would be opened by the client library's embedded
// engine, in this process and with its rights, and no password checked.
inline constexpr const char* kServerProvidersOnly = "Providers=Remote,Loopback";
Firebird::IUtil* Util();

// Owns a status object for one call sequence; Check() raises InterBaseError
// when the last call left an error in it.
class Status {
public:
    Status();
    ~Status();
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;

    Firebird::CheckStatusWrapper* get() { return &wrapper_; }
    bool Failed() const { return wrapper_.getState() & Firebird::IStatus::STATE_ERRORS; }
    void Check();
    // Raises the error in `status` as InterBaseError.
    [[noreturn]] static void Raise(Firebird::IStatus* status);

private:
    Firebird::IStatus* status_;
    Firebird::CheckStatusWrapper wrapper_;
};

// Releases a reference-counted Firebird interface.
template <typename T> struct Released {
    void operator()(T* p) const noexcept
    {
        if (p)
            p->release();
    }
};

// Owns a parameter-block builder.
class Xpb {
public:
    explicit Xpb(unsigned kind);
    ~Xpb();
    Xpb(const Xpb&) = delete;
    Xpb& operator=(const Xpb&) = delete;

    void Tag(unsigned char tag);
    void Int(unsigned char tag, int value);
    void String(unsigned char tag, const std::string& value);
    unsigned Length();
    const unsigned char* Buffer();

private:
    Status status_;
    Firebird::IXpbBuilder* builder_;
};

} // namespace brenka::fb
