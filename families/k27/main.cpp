/*
 * Hands the K27 family to the common agent and returns its result.
 */
#include "agent/AgentMain.h"
#include "families/k27/FamilyK27.h"

int main(int argc, char** argv) {
    static const PrinterLib::FamilyK27 family;
    return AgentMain(argc, argv, family);
}
