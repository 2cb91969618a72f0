/*
 * Runs the common agent with one H41 family, kept static.
 */
#include "agent/AgentMain.h"
#include "families/h41/FamilyH41.h"

int main(int argc, char** argv) {
    static const PrinterLib::FamilyH41 family;
    return AgentMain(argc, argv, family);
}
