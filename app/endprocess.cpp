/*
 * Flushes all C output streams first, because _Exit skips atexit handlers and static destructors
 * and may drop buffered text.
 */
#include "app/endprocess.h"

#include <cstdio>
#include <cstdlib>

namespace kerbona::app {

void endProcess(int status) {
    std::fflush(nullptr);
    std::_Exit(status);
}

}  // namespace kerbona::app
