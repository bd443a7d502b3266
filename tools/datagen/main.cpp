// ryo_datagen <program folder>: writes a minimal data tree beside the client.
#include <cstdio>
#include <string>

#include "datagen.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <program folder>\n", argv[0]);
        return 2;
    }
    std::string error;
    if (!datagen::WriteDataTree(argv[1], error)) {
        std::fprintf(stderr, "ryo_datagen: %s\n", error.c_str());
        return 1;
    }
    std::printf("data tree written to %s\n", argv[1]);
    return 0;
}
