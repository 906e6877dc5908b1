/*
 * Passes the arguments and standard streams to run, returning its result.
 */
#include <iostream>

#include "app/cli/App.h"
#include "app/cli/LeakSuppressions.h"

int main(int argc, char** argv) { return vl::app::run(argc, argv, std::cout, std::cerr); }
