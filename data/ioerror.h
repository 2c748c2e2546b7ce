// The error a file operation raises after its file was opened; it carries the system's text.
#pragma once

#include <stdexcept>

namespace kerbona::data {

class IoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace kerbona::data
