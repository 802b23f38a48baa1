// SPDX-License-Identifier: MIT
// A table of song names of fixed size, counted from 1 as the catalogue counts them.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>

namespace melvane {

template <int Capacity>
class NameTable {
 public:
  // Name k, for k from 1 to the capacity.
  std::string& operator[](int k) noexcept { return names_[slot(k)]; }
  const std::string& operator[](int k) const noexcept { return names_[slot(k)]; }

  // Names 1 to count, in order.
  std::span<const std::string> first(int count) const noexcept {
    return std::span<const std::string>(names_).subspan(1, slot(count));
  }

 private:
  static constexpr std::size_t slot(int k) noexcept { return static_cast<std::size_t>(k); }

  std::array<std::string, Capacity + 1> names_{};  // slot 0 unused
};

}  // namespace melvane
