// The bundle's entry: the host calls it once when it loads the bundle.
#include "box/box_morvane.h"

#include "host/host_api.h"

#include <new>

int main()
{
    // No exception leaves the bundle: a class the system has no memory to set up is said so.
    try
    {
        morvane_class_setup();
    }
    catch (const std::bad_alloc&)
    {
        try
        {
            object_error(nullptr, "morvane: the class is not set up: out of memory");
        }
        catch (const std::bad_alloc&)
        {
        }
        return 1;
    }
    return 0;
}
