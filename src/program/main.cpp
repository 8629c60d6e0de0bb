#include "program/program.h"

int main(int argc, char** argv) { return yz::program::startApplication(argc, argv); }
