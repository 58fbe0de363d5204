#pragma once

#include <webkit2/webkit2.h>

namespace norvane::desktop {

// Lets WebKit's automation (as started by WebKitWebDriver) drive `view`: every
// window the session asks for is this one view, which must have been created
// controlled by automation. Built only into test builds.
void allow_automation(WebKitWebContext* context, WebKitWebView* view);

}  // namespace norvane::desktop
