#include "app/ApplicationMain.h"
#include "app/TambrelAppDelegate.h"

int main(int argc, char** argv)
{
    return applicationMain(argc, argv, [] { return std::make_shared<TambrelAppDelegate>(); });
}
