#pragma once

namespace norvane::platform {

// One program at a time per user session. True when this process is the
// first: it then holds a named mutex until it ends. False when another
// instance holds it; that instance's window (of `window_class`) has then been
// brought to the front, waiting briefly for it to appear.
bool claim_single_instance(const wchar_t* mutex_name, const wchar_t* window_class);

}  // namespace norvane::platform
