// SPDX-License-Identifier: MIT
#include "driver/bank_places.h"

#include <utility>

#include "files/file_head.h"
#include "files/name_lookup.h"
#include "sound/bank_lookup.h"
#include "sound/bank_name.h"

namespace melvane {

namespace {

// Turns the environment's values into an ordered list of shared directories, then picks a bank
// from the songs' own place or from that list. findBank puts each candidate through the same
// holdsBank check, so the first usable file wins and an unusable one found earlier does not hide
// those after it.
constexpr std::string_view ProgramDirectory = "melvane";
constexpr std::string_view DefaultDataHome = ".local/share";
constexpr std::string_view DefaultDataDirs = "/usr/local/share:/usr/share";

// A FIFO would hold the player, a device feed it what no bank holds; and a file of the bank's
// name that is empty, too large or cut short would leave the player with no bank at all.
bool holdsBank(const std::string& path) {
  // The kind is checked before fileHead, since opening a FIFO to read can wait for a writer.
  if (!isOrdinaryFile(path)) return false;
  const std::optional<FileHead> head = fileHead(path, BankHeaderSize);
  return head && isUsableBank(head->bytes, head->size);
}

bool isAbsolute(std::string_view path) noexcept {
  return path.starts_with('/');
}

std::string_view valueOf(const char* variable) noexcept {
  return variable == nullptr ? std::string_view{} : std::string_view(variable);
}

}  // namespace

std::vector<std::string> sharedBankDirectories(const DataDirectoryVariables& variables) {
  std::vector<std::string> directories;
  const auto add = [&directories](std::string_view base) {
    if (isAbsolute(base)) directories.push_back(hostEntryPath(base, ProgramDirectory));
  };
  const std::string_view dataHome = valueOf(variables.dataHome);
  const std::string_view home = valueOf(variables.home);
  // A relative dataHome falls through to the default under home, just as an unset one does.
  if (isAbsolute(dataHome)) {
    add(dataHome);
  } else if (isAbsolute(home)) {
    add(hostEntryPath(home, DefaultDataHome));
  }
  std::string_view dataDirs = valueOf(variables.dataDirs);
  // The default replaces an empty list only: a list holding just "songs" is not empty, so it adds
  // no directory and brings in no default.
  if (dataDirs.empty()) dataDirs = DefaultDataDirs;
  // "/a::/b" is cut into "/a", "" and "/b", and add drops the empty piece. The last piece has no
  // colon, so the whole rest is removed and the loop ends.
  while (!dataDirs.empty()) {
    const std::size_t colon = dataDirs.find(':');
    add(dataDirs.substr(0, colon));
    dataDirs.remove_prefix(colon == std::string_view::npos ? dataDirs.size() : colon + 1);
  }
  return directories;
}

std::optional<std::string> findBank(const DosDrive& drive, std::string_view searchPath,
                                    std::span<const std::string> sharedDirectories) {
  const auto bankIn = [](std::optional<std::string> entry) {
    return entry && holdsBank(*entry) ? std::move(entry) : std::nullopt;
  };
  if (auto beside =
          bankIn(existingHostFile(std::string(searchPath) + std::string(BankName), drive))) {
    return beside;
  }
  for (const std::string& directory : sharedDirectories) {
    if (auto bank = bankIn(existingEntryIn(directory, BankName))) return bank;
  }
  return std::nullopt;
}

}  // namespace melvane
