/*
 * Times the conversion of a 256 MiB file through the real main window against ConvertFile called
 * directly. Seven runs each do one of both. Then the medians, the median ratio, the longest gap
 * between event dispatches during a window run, and the peak resident memory above idle are
 * printed against their targets. main queues Measure into the form's message loop and closes the
 * form once it returns. Memory figures come from /proc/self/status.
 */
#include "BenchSupport.h"

#include "Application.h"
#include "ConvertFile.h"
#include "Screen.h"
#include "ufrmMain.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// From the kernel's account of this process, in bytes.
std::int64_t StatusField(const char* field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        // Lines read as "VmRSS:    1234 kB"; stoll skips the spaces after the name and stops at "
        // kB", and that KiB value times 1024 gives bytes.
        if (line.rfind(field, 0) == 0)
            return std::stoll(line.substr(std::strlen(field))) * 1024;
    }
    // A field that is not found yields 0.
    return 0;
}
std::int64_t CurrentResident() { return StatusField("VmRSS:"); }
std::int64_t PeakResident() { return StatusField("VmHWM:"); }

double Seconds(Clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

struct WindowRun {
    double seconds = 0;
    double longestGap = 0;
};

// Go on the real window, up to its "Done!". A zero-interval timer fires at every
// real dispatch, so from the click to the box, the gaps between its firings are
// the stretches without an answer: opening, every chunk, the save.
WindowRun ConvertThroughWindow(TfrmMain& form, const std::string& source, const std::string& destination)
{
    form.FindComponent<TEdit>("edtSource").SetText(source);
    form.FindComponent<TEdit>("edtDest").SetText(destination);

    Clock::time_point done{};
    QTimer closer;
    // Every millisecond, closer looks for a visible modal box, records that moment as done and
    // closes the box; done is read right after Click returns.
    closer.setInterval(1);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* box = QApplication::activeModalWidget(); box != nullptr && box->isVisible()) {
            done = Clock::now();
            box->close();
        }
    });
    std::vector<Clock::time_point> dispatches;
    QTimer dispatchProbe;
    dispatchProbe.setInterval(0);
    QObject::connect(&dispatchProbe, &QTimer::timeout, [&] {
        // Only dispatches under the busy cursor are recorded, so waiting before the work starts or
        // after it ends adds no gaps.
        if (TScreen::Cursor() == crHourGlass)
            dispatches.push_back(Clock::now());
    });
    closer.start();
    dispatchProbe.start();

    const Clock::time_point start = Clock::now();
    // start and done bound the list, so the first gap runs from the click and the last to the box;
    // the printed count leaves these two out.
    dispatches.push_back(start);
    form.FindComponent<TButton>("btnGo").Click();
    dispatches.push_back(done);

    WindowRun run;
    run.seconds = Seconds(done - start);
    std::printf("window run: %.3f s, %zu dispatches\n", run.seconds, dispatches.size() - 2);
    // Times 0, 5, 12 and 30 ms give gaps of 5, 7 and 18 ms, so longestGap is 18 ms.
    for (std::size_t i = 1; i < dispatches.size(); ++i)
        run.longestGap = std::max(run.longestGap, Seconds(dispatches[i] - dispatches[i - 1]));
    return run;
}

// The runs go inside the form's message loop, as Go runs there.
void Measure(TfrmMain& form)
{
    BenchFolder folder;
    const std::string source = folder / "source-256MiB";
    const std::string destination = folder / "destination-256MiB";
    WriteRandomFile(source, 256 * MiB);
    Application().ProcessMessages();
    const std::int64_t idle = CurrentResident();

    constexpr int Runs = 7;
    std::vector<double> core;
    std::vector<double> window;
    std::vector<double> ratios;
    double longestGap = 0;
    for (int run = 0; run < Runs; ++run) {
        const Clock::time_point start = Clock::now();
        ConvertFile(source, destination);
        core.push_back(Seconds(Clock::now() - start));
        const WindowRun windowRun = ConvertThroughWindow(form, source, destination);
        window.push_back(windowRun.seconds);
        ratios.push_back(window.back() / core.back());
        longestGap = std::max(longestGap, windowRun.longestGap);
    }

    std::sort(core.begin(), core.end());
    std::sort(window.begin(), window.end());
    std::sort(ratios.begin(), ratios.end());
    // Runs is odd, so index 3 is the exact middle of each sorted list, and front and back are the
    // lowest and highest ratios.
    const double ratio = ratios[Runs / 2];
    std::printf("256 MiB, median of %d alternating runs each\n", Runs);
    std::printf("terminal's conversion:           %.3f s\n", core[Runs / 2]);
    std::printf("through the window, up to Done!: %.3f s\n", window[Runs / 2]);
    std::printf("window / terminal = %.2fx (pairs %.2f-%.2f, target 1.10x) %s\n", ratio, ratios.front(), ratios.back(),
                ratio <= 1.10 ? "ok" : "OVER");
    std::printf("longest gap between dispatches from Go to Done!: %.1f ms (target 20 ms) %s\n", longestGap * 1000,
                longestGap <= 0.020 ? "ok" : "OVER");
    std::printf("memory above idle: %.1f MiB (target 16 MiB) %s\n", static_cast<double>(PeakResident() - idle) / MiB,
                PeakResident() - idle <= 16 * MiB ? "ok" : "OVER");
}

}

int main()
{
    // With no platform chosen, the offscreen one lets the window run without a display; a platform
    // already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication application;
    TfrmMain form;
    form.Queue([&form] {
        Measure(form);
        form.Close();
    });
    return application.Run(form);
}
