// NortwickWork: the update-check worker. Started by the engine in the background with
// "-silent -daily" and by the editor's "Check for Updates" without arguments.
#include "updater/Worker.h"

int main(int argc, char** argv)
{
    return nortwick::WorkerMain(argc, argv);
}
