// qomath: the library's solvers and the gain-matrix analysis run on files.
#include "commands.h"

int main(int argc, char** argv)
{
    return qomath_tool::runTool(argc, argv);
}
