// How the simulated desktop writes an operation's arguments into its call log: comma-separated,
// handles in hex, texts quoted (null for a null pointer). Only the sim's own files include it.
#pragma once

#include <sstream>
#include <string>
#include <type_traits>

namespace vt::sim {

namespace detail {
inline void PutArg(std::ostringstream& out, const char* text) {
    if (text) out << '"' << text << '"';
    else out << "null";
}
inline void PutArg(std::ostringstream& out, const std::string& text) { out << '"' << text << '"'; }
template <class T>
void PutArg(std::ostringstream& out, const T& value) {
    if constexpr (std::is_pointer_v<T>) {
        if (value) out << "0x" << std::hex << reinterpret_cast<uintptr_t>(value) << std::dec;
        else out << "null";
    } else {
        out << value;
    }
}
}  // namespace detail

template <class... T>
std::string Args(const T&... values) {
    std::ostringstream out;
    bool first = true;
    ((out << (first ? "" : ", "), detail::PutArg(out, values), first = false), ...);
    return out.str();
}

}  // namespace vt::sim
