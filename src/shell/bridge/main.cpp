// norvane-bridge: the memo commands over standard input and output, one JSON
// object a line, for the page's tests and for scripts. See bridge_host.h.

#include <iostream>

#include "platform/folders.h"
#include "platform/standard_streams.h"
#include "shell/bridge/bridge_host.h"
#include "shell/update/http_updater.h"

int main()
{
    norvane::platform::use_binary_standard_streams();
    std::ios::sync_with_stdio(false);
    std::cin.tie(nullptr);
    return norvane::bridge::run_bridge(std::cin, std::cout, norvane::platform::make_system_folders(),
                                       [] { return norvane::update::make_configured_updater(); });
}
