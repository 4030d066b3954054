// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/convertBatch.h"

#include "app/temporaryPictureCopy.h"
#include "platform/textBytes.h"

#include <wx/filename.h>
#include <wx/log.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

// A worker's log: its messages join those of the picture it converts. The
// toolkit would otherwise keep a thread's messages until the main thread is
// idle, which in this program it never is.
class heldLog : public wxLog {
public:
    void holdIn(std::string* messages) { into = messages; }

protected:
    void DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo&) override
    {
        if (into)
            *into += logLine(level, message);
        else
            std::fputs(logLine(level, message).c_str(), stderr);
    }

private:
    std::string* into = nullptr;
};

void showProgress(std::size_t done, std::size_t total, const wxString& name)
{
    const wxString shown = name == standardStream ? standardInputName : wxFileName(name).GetFullName();
    std::fprintf(stderr, "\r\033[K[%zu/%zu] %s", done, total, utf8Of(readableName(shown)).c_str());
    if (done == total)
        std::fputc('\n', stderr);
    std::fflush(stderr);
}

// Shares a batch's pictures out to the workers in input order and hands
// their results back in the same order. No picture is started until it lies
// within `window` of the next one to be written, so that at most `window`
// pictures' results are held at once, however late the earliest one comes.
// Nothing is handed out before start().
class batchTurns {
public:
    explicit batchTurns(std::vector<pictureJob> pictures) : jobs(std::move(pictures)), results(jobs.size()) {}

    // Before start(): a picture whose result is already known, or a file to
    // read a picture from instead of its name.
    void settle(std::size_t index, heldPicture result)
    {
        const std::lock_guard<std::mutex> hold(lock);
        results[index] = std::move(result);
    }
    void readFrom(std::size_t index, const wxString& file)
    {
        const std::lock_guard<std::mutex> hold(lock);
        jobs[index].readFrom = file;
        jobs[index].copyStandardInput = false;
    }

    void start(std::size_t chosenWindow)
    {
        const std::lock_guard<std::mutex> hold(lock);
        window = chosenWindow;
        changed.notify_all();
    }

    // The next picture to convert, as its index and its own copy of the job;
    // nothing once all are taken.
    std::optional<std::pair<std::size_t, pictureJob>> take()
    {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [this] {
            while (next < jobs.size() && results[next])
                ++next;
            return next == jobs.size() || next < written + window;
        });
        if (next == jobs.size())
            return std::nullopt;
        const std::size_t index = next++;
        return std::pair{index, std::move(jobs[index])};
    }

    void finish(std::size_t index, heldPicture result)
    {
        const std::lock_guard<std::mutex> hold(lock);
        results[index] = std::move(result);
        changed.notify_all();
    }

    // Picture `index`'s result, once it is there; pictures are collected in
    // input order, each after the one before it was written.
    heldPicture collect(std::size_t index)
    {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] { return results[index].has_value(); });
        heldPicture result = std::move(*results[index]);
        results[index].reset();
        return result;
    }

    void writtenUpTo(std::size_t index)
    {
        const std::lock_guard<std::mutex> hold(lock);
        written = index + 1;
        changed.notify_all();
    }

private:
    std::mutex lock;
    std::condition_variable changed;
    std::vector<pictureJob> jobs;
    std::vector<std::optional<heldPicture>> results;
    std::size_t next = 0;
    std::size_t written = 0;
    std::size_t window = 0;
};

// The decoders' limits: the pixel limit, and the memory share the run gives
// each decoder.
loadLimits limitsOf(const commandRequest& request)
{
    loadLimits limits;
    limits.maxPixels = request.maxPixels;
    limits.memoryBytes = request.decoderMemory;
    return limits;
}

// A worker converts the pictures it takes with its own decoder, its own copy
// of the request and its own log: toolkit strings and pictures are not safe
// to share between threads, not even to read (a string caches conversions).
void convertTaken(batchTurns& turns, const commandRequest request)
{
    heldLog log;
    wxLog::SetThreadActiveTarget(&log);
    {
        pixelLoader loader(limitsOf(request));
        while (std::optional<std::pair<std::size_t, pictureJob>> taken = turns.take()) {
            heldPicture held;
            log.holdIn(&held.messages);
            held.converted = convertOne(loader, taken->second, request, &held);
            log.holdIn(nullptr);
            turns.finish(taken->first, std::move(held));
        }
    }
    wxLog::SetThreadActiveTarget(nullptr);
}

// Writes a held picture as converting it there and then would have: the
// header and art to standard output, then its messages.
bool writeHeld(const wxString& input, const heldPicture& held, bool firstHeader)
{
    if (held.header)
        writeHeader(input, firstHeader);
    bool written = true;
    if (!held.art.empty()) {
        standardOutputTarget out(readableName(shownNameOf(input)));
        written = out.open()->write(held.art.data(), held.art.size()) && out.commit();
        if (!written)
            wxLogError("%s", out.describeFailure());
    }
    std::fwrite(held.messages.data(), 1, held.messages.size(), stderr);
    std::fflush(stderr);
    return held.converted && written;
}

// Standard input is read once, before the workers start: a failed copy is the
// picture's whole result, its messages kept for its turn.
void copyStandardInput(batchTurns& turns, std::size_t index, temporaryPictureCopy& copy)
{
    if (!copy.copyFrom(STDIN_FILENO)) {
        heldPicture failed;
        heldLog capture;
        capture.holdIn(&failed.messages);
        wxLog* const previous = wxLog::SetActiveTarget(&capture);
        wxLogError("%s", copy.describeFailure());
        wxLog::SetActiveTarget(previous);
        turns.settle(index, std::move(failed));
        return;
    }
    turns.readFrom(index, copy.path());
}

} // namespace

// One picture after another, each written as it is converted; the failures.
int convertInOrder(std::vector<pictureJob> jobs, const commandRequest& request, bool progress)
{
    pixelLoader loader(limitsOf(request));
    bool firstHeader = true;
    int failures = 0;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        jobs[i].to.firstHeader = firstHeader;
        if (convertOne(loader, jobs[i], request))
            firstHeader = false;
        else
            ++failures;
        if (progress)
            showProgress(i + 1, jobs.size(), jobs[i].input);
    }
    return failures;
}

// Up to `workers` pictures at once, written in input order; the failures.
int convertAtOnce(const std::vector<pictureJob>& jobs, const commandRequest& request, bool progress,
                  std::size_t workers)
{
    batchTurns turns(jobs);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < workers; ++i) {
        try {
            threads.emplace_back(convertTaken, std::ref(turns), request);
        } catch (const std::system_error&) {
            break; // the system has no more threads to give; those started do the work
        }
    }
    if (threads.empty())
        return convertInOrder(jobs, request, progress);
    temporaryPictureCopy piped;
    for (std::size_t i = 0; i < jobs.size(); ++i)
        if (jobs[i].copyStandardInput)
            copyStandardInput(turns, i, piped);
    turns.start(threads.size());
    bool firstHeader = true;
    int failures = 0;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        if (writeHeld(jobs[i].input, turns.collect(i), firstHeader))
            firstHeader = false;
        else
            ++failures;
        turns.writtenUpTo(i);
        if (progress)
            showProgress(i + 1, jobs.size(), jobs[i].input);
    }
    for (std::thread& thread : threads)
        thread.join();
    return failures;
}
