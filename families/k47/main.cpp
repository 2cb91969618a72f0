/*
 * Hands the K47 family to the common agent and returns its result.
 */
#include "agent/AgentMain.h"
#include "families/k47/FamilyK47.h"

int main(int argc, char** argv) {
    static const PrinterLib::FamilyK47 family;
    return AgentMain(argc, argv, family);
}
