// A GUI program (no console of its own, as the game) that says each of its
// arguments as a warning, then ends: the subject of warning_test.cpp.
#include "platform/api/warning.h"

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) platform::Warn("%s", argv[i]);
    return 0;
}
