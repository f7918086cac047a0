/*
 * Measures the text with one snprintf call, then prints it into a string of exactly that length.
 */
#pragma once
#include <cstdio>
#include <string>

namespace platform {

// printf-style formatting into a std::string.
template <class... Args>
std::string Format(const char* fmt, Args... args) {
    const int n = std::snprintf(nullptr, 0, fmt, args...);
    if (n <= 0) return {};
    std::string out(static_cast<std::size_t>(n), '\0');
    // The extra byte is the terminating zero std::string already holds.
    std::snprintf(out.data(), out.size() + 1, fmt, args...);
    return out;
}

}  // namespace platform
