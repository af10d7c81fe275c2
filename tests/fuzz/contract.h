// What every fuzz target shares: the check of a contract, which stops the
// run with the contract's words (libFuzzer then keeps the input as a crash),
// and the cutting of one input into the several arguments of a reader.
//
//   const auto [head, name] = InputParts<2>(data, size);   // cut at zero bytes
//   Require(ResponseStatus(head) < 1000, "a status has three digits");
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// Prints the broken contract and aborts when `holds` is false.
void Require(bool holds, const char* contract);

// The input cut at its first N - 1 zero bytes; the parts missing are empty.
template <size_t N>
std::array<std::string_view, N> InputParts(const uint8_t* data, size_t size) {
    std::array<std::string_view, N> parts{};
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    for (size_t i = 0; i + 1 < N && !rest.empty(); ++i) {
        const size_t zero = rest.find('\0');
        parts[i] = rest.substr(0, zero);
        rest.remove_prefix(zero == std::string_view::npos ? rest.size() : zero + 1);
    }
    parts[N - 1] = rest;
    return parts;
}
