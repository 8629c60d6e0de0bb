#pragma once

// The part of the start-up that needs no application object, begun before
// one is made. Making it (loading the window system's plug-ins, connecting
// to the display) takes most of the start-up and leaves the second core
// idle; meanwhile a helper thread
//  - reads fontconfig's configuration, which the first text drawn would
//    otherwise wait for, and
//  - touches the heap memory the first window will take: above all the
//    tables FreeType builds for each of the two large CJK faces, which
//    would otherwise cost the first paint a page fault for every 4 KiB.
//
// Each part is done where it applies: the first where Qt draws its text
// through fontconfig, the second where the C library is glibc.

#include <thread>

namespace yz::program {

class EarlyStart {
public:
    EarlyStart();
    ~EarlyStart();
    EarlyStart(const EarlyStart&) = delete;
    EarlyStart& operator=(const EarlyStart&) = delete;

    // Waits for the helper and hands the memory it touched back to the heap,
    // where the window's first allocations find it. Call once the
    // application object exists; later calls do nothing.
    void finish();

private:
    void* ready_ = nullptr;
    std::thread helper_;
};

}  // namespace yz::program
