#pragma once
// Temporary stand-in until the shared exception hierarchy is in place.
#include <stdexcept>
#include <string>

class EMCIDeviceError : public std::runtime_error {
public:
    explicit EMCIDeviceError(const std::string& msg) : std::runtime_error(msg) {}
    std::string Message() const { return what(); }
};
