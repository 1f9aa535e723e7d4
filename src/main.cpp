/*
 * Starts the program by passing the command line to qx::quexalMain, whose result becomes the exit
 * code.
 */
#include "app/quexal_main.h"

int main(int argc, char **argv) { return qx::quexalMain(argc, argv); }
