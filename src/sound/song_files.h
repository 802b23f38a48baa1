// SPDX-License-Identifier: MIT
// The files AdPlug may open while it loads a song, served from memory: the song, under the
// neutral name it is loaded by, and the instrument bank AdPlug asks for beside it. Every other
// name is refused, and the host paths never reach AdPlug's name handling.
#pragma once

#include <adplug/fprovide.h>

#include <string>
#include <string_view>

namespace melvane {

class SongFiles : public CFileProvider {
 public:
  // The name to give AdPlug's loader for the song.
  static constexpr std::string_view SongName = "song.rol";

  // `bank` empty: there is none.
  SongFiles(std::string song, std::string bank);
  ~SongFiles() override;
  SongFiles(const SongFiles&) = delete;
  SongFiles& operator=(const SongFiles&) = delete;

  binistream* open(std::string name) const override;
  void close(binistream* stream) const override;

  // AdPlug asked for the bank and there was none.
  bool bankMissed() const noexcept { return bankMissed_; }
  // AdPlug read past the end of the song: it is cut short, whatever AdPlug made of it.
  bool songOverrun() const noexcept { return songOverrun_; }

 private:
  std::string song_;
  std::string bank_;
  mutable const binistream* songStream_ = nullptr;
  mutable bool bankMissed_ = false;
  mutable bool songOverrun_ = false;
};

}  // namespace melvane
