#include "platform/standard_streams.h"

namespace norvane::platform {

void use_binary_standard_streams()
{
    // POSIX streams carry bytes unchanged already.
}

}  // namespace norvane::platform
