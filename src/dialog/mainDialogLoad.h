// SPDX-License-Identifier: GPL-3.0-or-later
// The main dialog's load under way and the thread that decodes it: private
// to the dialog, and complete wherever the dialog is made or destroyed.
#pragma once

#include "dialog/mainDialog.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

// A load under way. The decoding runs on the dialog's loading thread, which
// only calls the picture loader and then hands the result to the event loop.
struct mainDialogBox::backgroundLoad {
    unsigned number = 0;
    wxString path;
    wxString shownName;
    bool ownFile = false;
    std::unique_ptr<temporaryPictureCopy> pastedCopy;
    wxString noteAfter; // said once the picture arrives, after its own message
    loadCanceller canceller;
    loadResult result;
    bool done = false; // guarded by the loading thread's lock
};

// One thread for every load of the dialog: a decoder process is ended when
// the thread that started it ends (its parent-death signal follows the
// thread), and it serves the loads that follow.
class mainDialogBox::loadingThread {
public:
    explicit loadingThread(std::function<void(backgroundLoad&)> work) : run(std::move(work)) {}
    ~loadingThread()
    {
        {
            std::lock_guard<std::mutex> hold(lock);
            stopping = true;
        }
        changed.notify_all();
        if (worker.joinable())
            worker.join();
    }

    void start(backgroundLoad& load)
    {
        if (!worker.joinable())
            worker = std::thread([this] { serve(); });
        {
            std::lock_guard<std::mutex> hold(lock);
            next = &load;
        }
        changed.notify_all();
    }

    // Waits until `load` is over.
    void wait(backgroundLoad& load)
    {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] { return load.done; });
    }

private:
    void serve()
    {
        for (;;) {
            backgroundLoad* load = nullptr;
            {
                std::unique_lock<std::mutex> hold(lock);
                changed.wait(hold, [&] { return stopping || next; });
                if (stopping)
                    return;
                load = std::exchange(next, nullptr);
            }
            run(*load);
            {
                std::lock_guard<std::mutex> hold(lock);
                load->done = true;
            }
            changed.notify_all();
        }
    }

    std::function<void(backgroundLoad&)> run;
    std::mutex lock;
    std::condition_variable changed;
    backgroundLoad* next = nullptr;
    bool stopping = false;
    std::thread worker;
};
