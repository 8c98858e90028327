/*
 * Hands the command line and the standard streams to the batch runner.
 */
#include <unistd.h>

#include <iostream>

#include "batch/batch.h"

int main(int argc, char** argv) {
    return sporavel::batch::run(argc, argv, std::cout, std::cerr, isatty(STDERR_FILENO) != 0);
}
