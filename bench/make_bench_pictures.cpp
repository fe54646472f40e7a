// brackwen-make-bench-pictures FOLDER: writes the benchmark's ILBM files into FOLDER.
#include "bench_pictures.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: brackwen-make-bench-pictures FOLDER\n", stderr);
        return 2;
    }
    for (const BenchPicture& picture : benchPictures()) {
        if (!writeBenchPicture(picture, argv[1])) return 1;
    }
    return 0;
}
