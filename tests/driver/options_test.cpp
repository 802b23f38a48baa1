// SPDX-License-Identifier: MIT
#include "driver/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace melvane {
namespace {

// Checks how readOptions sorts arguments into a session, help, version or a refusal. Arguments are
// judged in order up to "--", and whatever follows is left alone. An unknown option outranks help
// and version wherever it stands before that mark, while between those two the earlier wins. Slash
// switches, "-r", "-R" and plain paths leave the request at Session.
TEST(ReadOptions, OptionsUpToTheEndOfOptionsAndTheFirstUnknownOne) {
  const struct {
    std::vector<std::string> arguments;
    Request request;
    // Stays empty unless the request is UnknownOption, and then holds the argument whole, as in
    // "--help=x".
    std::string unknown;
  } cases[] = {
      {{}, Request::Session, ""},
      {{"songs", "-r", "-R", "/r", "/?"}, Request::Session, ""},
      {{"-"}, Request::Session, ""},  // a path
      {{"--"}, Request::Session, ""},
      {{"--help"}, Request::Help, ""},
      {{"-h"}, Request::Help, ""},
      {{"songs", "--help"}, Request::Help, ""},
      {{"--version"}, Request::Version, ""},
      {{"-V"}, Request::Version, ""},
      {{"-V", "--help"}, Request::Version, ""},  // the first one decides
      {{"./--help"}, Request::Session, ""},      // a directory of that name
      {{"--bogus"}, Request::UnknownOption, "--bogus"},
      {{"-x"}, Request::UnknownOption, "-x"},
      {{"songs", "--verbose"}, Request::UnknownOption, "--verbose"},
      {{"--help", "--bogus"}, Request::UnknownOption, "--bogus"},  // refused whatever else
      {{"-x", "-y"}, Request::UnknownOption, "-x"},                // the first is named
      {{"--HELP"}, Request::UnknownOption, "--HELP"},
      {{"-v"}, Request::UnknownOption, "-v"},
      {{"--help=x"}, Request::UnknownOption, "--help=x"},
      {{"-rh"}, Request::UnknownOption, "-rh"},  // no clusters
      {{"---"}, Request::UnknownOption, "---"},
      {{"-", "-x"}, Request::UnknownOption, "-x"},
      // After "--" every argument is a path.
      {{"--", "-r"}, Request::Session, ""},
      {{"--", "--help"}, Request::Session, ""},
      {{"--", "--bogus", "-V"}, Request::Session, ""},
      {{"--", "--", "-x"}, Request::Session, ""},
      {{"--help", "--", "-x"}, Request::Help, ""},
      {{"-x", "--"}, Request::UnknownOption, "-x"},
  };
  for (const auto& c : cases) {
    std::string typed;
    // Brackets keep the argument boundaries visible in a failure message: {"songs", "-r"} prints
    // as [songs][-r], and an empty list prints nothing.
    for (const std::string& argument : c.arguments) typed += "[" + argument + "]";
    const Options options = readOptions(c.arguments);
    EXPECT_EQ(options.request, c.request) << typed;
    EXPECT_EQ(options.unknownOption, c.unknown) << typed;
  }
}

}  // namespace
}  // namespace melvane
