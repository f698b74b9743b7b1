/*
 * Passes the process arguments to RunProgram and returns its exit code.
 */
#include "app/program.h"

int main(int argc, char** argv) { return clientes::RunProgram(argc, argv); }
