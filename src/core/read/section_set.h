// TSectionSet: which of the sixteen section slots take part in a comparison.
#pragma once

#include <cstdint>

namespace pchdupes {

inline constexpr int kSlotCount = 16;

// A set of slot numbers 0 to 15 in 16 bits: bit i stands for slot i.
class TSectionSet {
public:
  constexpr TSectionSet() = default;
  constexpr explicit TSectionSet(std::uint16_t bits) : bits_(bits) {}

  constexpr bool Contains(int slot) const { return (bits_ >> slot) & 1u; }
  constexpr void Include(int slot) { bits_ = static_cast<std::uint16_t>(bits_ | (1u << slot)); }
  constexpr void Exclude(int slot) { bits_ = static_cast<std::uint16_t>(bits_ & ~(1u << slot)); }
  constexpr void Clear() { bits_ = 0; }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr std::uint16_t Bits() const { return bits_; }

  friend constexpr bool operator==(TSectionSet, TSectionSet) = default;

private:
  std::uint16_t bits_ = 0;
};

}  // namespace pchdupes
