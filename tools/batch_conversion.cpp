// The batch: threads rather than processes, since each conversion's decoder has a host of its own,
// which gathers its trace and keeps its box, and a thread costs nothing beside the pictures. Two inputs that would write the same output are caught before any work.
#include "batch_conversion.h"

#include "interruption.h"
#include "standard_streams.h"
#include "utf8_path.h"
#include "write_behind.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace {

// What one file leaves behind until its turn to be reported. A file that finishes early waits here
// with its trace and failure text, since output goes out in input order.
struct FileResult {
    bool done = false;
    bool converted = false;
    ConversionFailure failure;
    std::string trace;
};

// The name two outputs share when they are the same file, as far as the path can tell.
std::string outputKey(const std::string& output)
{
    std::error_code error;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(pathOf(output), error);
    return nameOf(error ? pathOf(output).lexically_normal() : canonical);
}

class Batch {
public:
    // The file list is held by reference and must outlive the batch. Both vectors get their full
    // size here, so workers index them and they never grow.
    Batch(const std::vector<FileConversion>& batchFiles, const BatchSettings& batchSettings)
        : files(batchFiles), settings(batchSettings), results(batchFiles.size()), sharedOutput(batchFiles.size())
    {
    }

    size_t run()
    {
        markSharedOutputs();
        const size_t workers = settings.jobs < files.size() ? settings.jobs : files.size();
        if (workers <= 1) {
            work();
        } else {
            std::vector<std::thread> threads;
            threads.reserve(workers - 1);
            for (size_t i = 1; i < workers; ++i) {
                threads.emplace_back([this] { work(); });
            }
            work();
            for (std::thread& thread : threads) thread.join();
        }
        if (settings.showProgress) {
            std::lock_guard<std::mutex> lock(reporting);
            drawProgress();
            writeToStandardError("\n");
            noteProgressLine(false);
        }
        return failed;
    }

private:
    void markSharedOutputs()
    {
        std::map<std::string, size_t> firstWriter;
        for (size_t i = 0; i < files.size(); ++i) {
            const auto entry = firstWriter.emplace(outputKey(files[i].output), i);
            if (!entry.second) {
                sharedOutput[i].setNaming(files[i].input, {ConverterText::SHARED_OUTPUT_BEFORE, files[i].output,
                                                           ConverterText::SHARED_OUTPUT_BETWEEN,
                                                           files[entry.first->second].input, "!"});
            }
        }
    }

    void work()
    {
        for (;;) {
            const size_t i = next.fetch_add(1);
            if (i >= files.size()) break;
            FileResult result;
            if (!sharedOutput[i].happened()) {
                FileConversion conversion = files[i];
                conversion.trace = settings.trace ? TraceTo::Text : TraceTo::Nowhere;
                result.converted = convertFile(conversion, result.failure, &result.trace);
            } else {
                result.failure = sharedOutput[i];
            }
            finished(i, std::move(result));
        }
        WriteBehind::releaseSpareBuffers();
    }

    // Writes out, in input order, every file whose predecessors are all written.
    void finished(size_t index, FileResult&& result)
    {
        waitIfInterrupted();
        std::lock_guard<std::mutex> lock(reporting);
        result.done = true;
        results[index] = std::move(result);
        ++doneCount;
        bool wroteLine = false;
        for (; reported < results.size() && results[reported].done; ++reported) {
            FileResult& ready = results[reported];
            std::string text = std::move(ready.trace);
            if (!ready.converted) {
                ++failed;
                text += failureLine(ready.failure);
                text.push_back('\n');
            }
            if (!text.empty()) {
                if (settings.showProgress && !wroteLine) eraseProgress();
                writeToStandardError(text);
                wroteLine = true;
            }
            ready = FileResult();
            ready.done = true;
        }
        if (settings.showProgress) {
            const auto now = std::chrono::steady_clock::now();
            if (wroteLine || now - lastDrawn >= std::chrono::milliseconds(100)) {
                drawProgress();
                lastDrawn = now;
            }
        }
    }

    void drawProgress()
    {
        char text[96];
        const int length = std::snprintf(text, sizeof text, "\rbrackwen-convert: %zu/%zu files done, %zu failed",
                                         doneCount, files.size(), failed);
        writeToStandardError(text);
        noteProgressLine(true);
        progressLength = length > 1 ? static_cast<size_t>(length) - 1 : 0;
    }

    void eraseProgress()
    {
        writeToStandardError("\r" + std::string(progressLength, ' ') + "\r");
        noteProgressLine(false);
        progressLength = 0;
    }

    const std::vector<FileConversion>& files;
    const BatchSettings settings;
    std::vector<FileResult> results;
    std::vector<ConversionFailure> sharedOutput;  // why a file is not converted: another writes its output
    std::atomic<size_t> next{0};
    std::mutex reporting;
    size_t reported = 0;
    size_t doneCount = 0;
    size_t failed = 0;
    size_t progressLength = 0;
    std::chrono::steady_clock::time_point lastDrawn{};
};

} // namespace

size_t convertBatch(const std::vector<FileConversion>& files, const BatchSettings& settings)
{
    Batch batch(files, settings);
    return batch.run();
}
