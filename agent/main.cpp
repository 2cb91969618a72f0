/*
 * Hands the program's arguments to AgentMain, whose result becomes the exit status.
 */
#include "agent/AgentMain.h"

int main(int argc, char** argv) { return AgentMain(argc, argv); }
