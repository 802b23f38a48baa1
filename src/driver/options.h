// SPDX-License-Identifier: MIT
// The options of the Linux command line, looked at before anything else happens.
#pragma once

#include <span>
#include <string>

namespace melvane {

enum class Request {
  Session,        // the program on its terminal
  Help,           // --help or -h
  Version,        // --version or -V
  UnknownOption,  // refused, without the terminal
};

struct Options {
  Request request = Request::Session;
  std::string unknownOption;  // the first unknown option as typed, for UnknownOption
};

// The options are the arguments of their own that begin with "-", up to "--": -r and -R (the
// playlist option), -h, --help, -V and --version; "-" alone is a path. Any other is an unknown
// option, which refuses the whole command line, whatever else it holds. Otherwise the first of
// --help, -h, --version and -V decides.
Options readOptions(std::span<const std::string> arguments);

}  // namespace melvane
