#include "app/ProcessSetup.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

void ProcessSetup::keep_large_blocks_out_of_the_heap()
{
    // Other C libraries keep no such threshold.
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

void ProcessSetup::send_messages_to_stderr() {}
