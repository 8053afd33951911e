// The smoke checks of the real window, each run under Xvfb by one program (main.cpp): one program
// rather than four, since each links the whole engine and every change to it linked all four again.
#pragma once

namespace velk::window_smoke {

// Each takes the program's name as argv[0] and its own arguments after it; 0 when it passed.
int window_smoke(int argc, char** argv);
int keys_smoke(int argc, char** argv);
int print_smoke(int argc, char** argv);
int regional_smoke(int argc, char** argv);

}  // namespace velk::window_smoke
