/*
 * Runs the common agent with a K58 family that lasts until exit.
 */
#include "agent/AgentMain.h"
#include "families/k58/FamilyK58.h"

int main(int argc, char** argv) {
    static const PrinterLib::FamilyK58 family;
    return AgentMain(argc, argv, family);
}
