#pragma once

// What the window program sets up in its process before anything else, as
// each system needs it (ProcessSetupPosix.cpp, ProcessSetupWindows.cpp).
class ProcessSetup
{
public:
    // Painted items draw into a picture of their size that lives only until
    // it is handed to the screen (the window body's is 1.9 MB). glibc raises
    // its threshold for taking large blocks straight from the system whenever
    // such a block is freed, so later blocks up to that size would come from
    // the heap and stay resident once freed. A fixed threshold gives them
    // back: 1 MB less resident on the welcome page. Nothing elsewhere.
    static void keep_large_blocks_out_of_the_heap();

    // Qt's debug and warning lines reach stderr: Qt's own output does not
    // under Wine, so on Windows a handler of the program's own writes them.
    // Nothing on POSIX, where Qt writes them there already.
    static void send_messages_to_stderr();
};
