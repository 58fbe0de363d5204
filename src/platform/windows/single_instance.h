#pragma once

namespace norvane::platform {

// One program at a time per user session. True when this process is the
// first: it then holds a named mutex until it ends. False when another
// instance holds it; that instance's window (of `window_class`) has then been
// brought to the front, waiting briefly for it to appear.
bool claim_single_instance(const wchar_t* mutex_name, const wchar_t* window_class);

// Lets go of the claim, so that a program started now (a restart after an
// update) is the first rather than a second instance that steps aside.
void release_single_instance();

}  // namespace norvane::platform
