/*
 * Passes the arguments and standard streams to run and returns its result.
 */
#include <iostream>

#include "app/App.h"
#include "app/LeakSuppressions.h"

int main(int argc, char** argv) { return vl::app::run(argc, argv, std::cout, std::cerr); }
