// Writes the shared Recomposer sample songs (tests/support/RcpSamples.h)
// into the folder given, for the tests that need them as files.
#include "tests/support/RcpSamples.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_rcp_samples FOLDER\n");
        return 2;
    }
    return velmora::test::WriteRcpSamples(argv[1]) ? 0 : 1;
}
