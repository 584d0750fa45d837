// The program Lundrax.

#include "app/ui/CLundraxApp.h"

namespace {

// The one application object, there before the program's entry runs.
CLundraxApp theApp;

} // namespace

int main(int argc, char** argv)
{
    return theApp.run(argc, argv);
}
