// SPDX-License-Identifier: MIT
// Which of a song's instruments its bank lacks, looked up as AdPlug's ROL player looks them up,
// so that what is named is what plays silent: AdPlug plays an instrument it does not find with
// empty parameters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace melvane {

// AdPlug reads the bank's name list (the count of entries "in use" from its header, at the
// offset its header gives, 12 bytes an entry: record index, a flag, a name of up to 9 bytes)
// and halves it to find a name, letters compared in either case; a name is there when that
// search finds it. An instrument whose record lies beyond the bank's end is read as nothing,
// so it counts as lacking too. Bytes beyond the bank's end read as zeros, as AdPlug's do.
//
// `used`: the instruments as the song names them, in its order. Gives those the bank lacks, in
// that order, each once (letters in either case being one name).
std::vector<std::string> instrumentsNotInBank(std::span<const std::string> used,
                                              std::string_view bank);

// The instruments that make the song sound wrong: those of instrumentsNotInBank that a voice of
// the song (its bytes) plays at least one note with. An instrument a voice names but never
// plays a note with is left out.
std::vector<std::string> instrumentsSoundingWrong(std::span<const std::string> used,
                                                  std::string_view song, std::string_view bank);

// A bank's header, which its name list follows.
inline constexpr std::size_t BankHeaderSize = 28;
// The largest bank there can be: its header, a name list of 65,535 entries and as many records
// as their 16-bit indexes reach. The player reads every bank up to this size.
inline constexpr std::uint64_t LargestBank =
    BankHeaderSize + std::uint64_t{65535} * 12 + std::uint64_t{65536} * 30;

// Whether a file of `size` bytes that begins with `head` (its first BankHeaderSize bytes, or
// all of it when it is shorter) can be a bank: not empty, no larger than any bank, and long
// enough for its header and the whole name list the header announces (the entries in use at
// the offset it gives). An instrument whose record lies beyond the end is one the bank lacks.
bool isUsableBank(std::string_view head, std::uint64_t size) noexcept;

}  // namespace melvane
