/*
 * Hands the command line to runHost and returns its exit code.
 */
#include "host/shell/HostMain.h"

int main(int argc, char** argv) { return ardovan::runHost(argc, argv); }
