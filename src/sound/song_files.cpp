// SPDX-License-Identifier: MIT
#include "sound/song_files.h"

#include <binstr.h>
#include <strings.h>

#include "sound/bank_name.h"

namespace melvane {

namespace {

// The ROL loader asks for the bank, in small letters, in the song's directory; the song's name
// has none.
bool namesBank(std::string_view name) noexcept {
  const auto slash = name.find_last_of("/\\");
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  return name.size() == BankName.size() &&
         ::strncasecmp(name.data(), BankName.data(), BankName.size()) == 0;
}

// binisstream only reads, though it takes its bytes by a pointer to non-const.
binistream* streamOver(const std::string& bytes) {
  return new binisstream(const_cast<char*>(bytes.data()), bytes.size());
}

}  // namespace

SongFiles::SongFiles(std::string song, std::string bank)
    : song_(std::move(song)), bank_(std::move(bank)) {}

SongFiles::~SongFiles() = default;

binistream* SongFiles::open(std::string name) const {
  if (name == SongName) {
    binistream* stream = streamOver(song_);
    songStream_ = stream;
    return stream;
  }
  if (namesBank(name)) {
    if (!bank_.empty()) return streamOver(bank_);
    bankMissed_ = true;
  }
  return nullptr;
}

void SongFiles::close(binistream* stream) const {
  if (stream == nullptr) return;
  if (stream == songStream_) {
    // A read past the end sets the stream's end-of-file error.
    songOverrun_ = songOverrun_ || stream->error() != 0;
    songStream_ = nullptr;
  }
  delete stream;
}

}  // namespace melvane
