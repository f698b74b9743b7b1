/*
 * Passes the process's arguments to RunTabla and returns its exit code.
 */
#include "tabla/program.h"

int main(int argc, char** argv) { return clientes::tabla::RunTabla(argc, argv); }
