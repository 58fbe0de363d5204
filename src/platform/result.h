#pragma once

#include <string>
#include <utility>

#include <tl/expected.hpp>

namespace norvane {

// Every fallible operation returns its value or one user-facing message text.
template <class T>
class [[nodiscard]] Result : public tl::expected<T, std::string> {
public:
    using tl::expected<T, std::string>::expected;
};

// Builds the failure side of a Result: `return fail("...");`.
inline tl::unexpected<std::string> fail(std::string message)
{
    return tl::unexpected<std::string>(std::move(message));
}

}  // namespace norvane
