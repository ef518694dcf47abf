// A build without the editor families (the sanitizer builds): boxes run
// without a panel.
#include "box/box_morvane.h"

MorvanePanelFactory morvane_default_panel_factory()
{
    return {};
}

void morvane_register_editors() {}
