// A program that starts an ExifTool bridge, prints its child's process id and waits to be
// killed: the tests kill it outright and check that the child dies with it.
#include <qv/image/exiftool.h>

#include <iostream>
#include <unistd.h>

int main() {
    qv::exiftool bridge;
    std::cout << bridge.child_pid() << std::endl;
    for (;;)
        ::pause();
}
