// The bundle's entry: the host calls it once when it loads the bundle.
#include "box/box_morvane.h"

int main()
{
    morvane_class_setup();
    return 0;
}
