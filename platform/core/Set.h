/*
 * Packs enumeration values into one 32-bit word, value n at bit n, so the set operators are single
 * bitwise operations and copying a set copies an integer. Include and Exclude change the set in
 * place and can be chained; the operators return a new one.
 */
#pragma once
#include <cstdint>
#include <initializer_list>

namespace platform {

// A set of the values of a small enumeration (values 0..31), like a Pascal set:
// TShiftState{ssLeft, ssDouble}.Contains(ssDouble).
template <class E>
class TSet {
public:
    constexpr TSet() = default;
    constexpr TSet(std::initializer_list<E> items) {
        for (E e : items) bits_ |= Bit(e);
    }
    static constexpr TSet FromBits(std::uint32_t bits) {
        TSet s;
        s.bits_ = bits;
        return s;
    }

    constexpr bool Contains(E e) const { return (bits_ & Bit(e)) != 0; }
    constexpr bool Empty() const { return bits_ == 0; }
    constexpr std::uint32_t Bits() const { return bits_; }
    constexpr TSet& Include(E e) {
        bits_ |= Bit(e);
        return *this;
    }
    constexpr TSet& Exclude(E e) {
        bits_ &= ~Bit(e);
        return *this;
    }
    constexpr TSet operator+(TSet o) const { return FromBits(bits_ | o.bits_); }
    // Difference: {0, 1} - {1, 2} is 011 & ~110 = 001, which leaves {0}.
    constexpr TSet operator-(TSet o) const { return FromBits(bits_ & ~o.bits_); }
    constexpr TSet operator*(TSet o) const { return FromBits(bits_ & o.bits_); }
    friend constexpr bool operator==(TSet, TSet) = default;

private:
    // The shifted 1 is unsigned, so value 31 can use the top bit.
    static constexpr std::uint32_t Bit(E e) { return std::uint32_t{1} << static_cast<unsigned>(e); }
    std::uint32_t bits_ = 0;
};

}  // namespace platform
