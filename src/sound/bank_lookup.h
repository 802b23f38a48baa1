// SPDX-License-Identifier: MIT
// Which of a song's instruments its bank lacks, looked up as AdPlug's ROL player looks them up,
// so that what is named is what plays silent: AdPlug plays an instrument it does not find with
// empty parameters.
#pragma once

#include <cstddef>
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

}  // namespace melvane
