#pragma once

namespace qx {
// The program: command-line tools first (see --help), otherwise the window.
int quexalMain(int argc, char **argv);
}  // namespace qx
