/*
 * Runs real programs through LocalProcess on a pseudo-terminal and checks what reaches its
 * delegate: arguments, environment and directory, an exit status reported once, the window size,
 * bounded input, and how terminate() and hang-ups end children without zombies. A Session ties a
 * RecordingDelegate and a LocalProcess to a RunLoopExecutor served on the test's own thread, so
 * each wait must pump that loop for deliveries and end reports to happen at all. The
 * LocalProcessDrain tests instead drive a QueuedProcess on a ManualExecutor, calling
 * enqueueReceivedData themselves and stepping the clock to check batching, compaction, time slices
 * and piece sizes. Descriptor and status checks read /proc, so they rely on Linux.
 */
#include "DiagnosticsCapture.h"
#include "LocalProcess.h"
#include "ManualExecutor.h"
#include "PseudoTerminalHelpers.h"
#include "RunLoopExecutor.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace Tessaline;
using Tessaline::Testing::DiagnosticsCapture;
using namespace std::chrono_literals;

namespace {

// Generous: CI machines are small and busy. Waits end as soon as their condition holds.
constexpr auto patience = 60s;

// A small fixed environment, so the output of env, pwd and grep does not depend on the machine
// running the tests.
const std::vector<std::string> plainEnvironment = {"PATH=/usr/bin:/bin", "LC_ALL=C"};

// send() and enqueueReceivedData take byte vectors; this copies the text's bytes into one.
std::vector<uint8_t> bytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

// Logs what the process tells it, in arrival order.
class RecordingDelegate : public LocalProcessDelegate {
public:
    // winsize fields in order: rows, columns, then pixel width and height; getWindowSize returns
    // this, so a test can set it before startProcess.
    winsize size{25, 80, 0, 0};
    std::string output;
    size_t chunks = 0;
    // One entry per processTerminated call, so tests can tell a single report from a repeated one.
    std::vector<std::optional<int32_t>> exits;
    // Output already delivered when the end was reported.
    size_t outputAtExit = 0;
    // Runs after each chunk has been recorded; DrainBench uses it to read the pending list and
    // advance its manual clock.
    std::function<void(std::span<const uint8_t>)> onData;

    void processTerminated(LocalProcess&, std::optional<int32_t> exitCode) override {
        exits.push_back(exitCode);
        outputAtExit = output.size();
    }
    void dataReceived(std::span<const uint8_t> slice) override {
        output.append(slice.begin(), slice.end());
        ++chunks;
        if (onData) onData(slice);
    }
    winsize getWindowSize() override { return size; }
};

// A process on a real pseudo-terminal, served by a run loop on the test's thread.
struct Session {
    // usesMainQueue goes to LocalProcess; the output test runs with true as "batched" and false as
    // "chunk by chunk".
    explicit Session(bool usesMainQueue = true)
        : process(&delegate, executor, usesMainQueue) {}

    // Serves the run loop on this thread until the condition holds or patience runs out, returning
    // which; the process's jobs only run while something serves the loop.
    bool waitFor(const std::function<bool()>& condition) { return executor.runUntil(condition, patience); }
    bool waitForOutput(std::string_view text) {
        return waitFor([&] { return delegate.output.find(text) != std::string::npos; });
    }
    bool waitForEnd() {
        return waitFor([&] { return !delegate.exits.empty(); });
    }

    // Declared before process, so process is built after and destroyed before the executor and
    // delegate it was handed.
    RunLoopExecutor executor;
    RecordingDelegate delegate;
    LocalProcess process;
};

// True once the process is gone for good: no longer even a zombie.
bool isGone(pid_t pid) {
    // Signal 0 only checks the pid; a zombie still answers, so only ESRCH means it has been
    // reaped.
    return kill(pid, 0) != 0 && errno == ESRCH;
}

// Nothing on the run loop says when the reaper is done: look now and then, serving the loop meanwhile.
bool waitUntilGone(RunLoopExecutor& executor, pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!isGone(pid)) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        // A condition that is never true just serves the loop for 5 ms between checks.
        executor.runUntil([] { return false; }, 5ms);
    }
    return true;
}

// The terminal turns each "\n" the child writes into "\r\n", so expected lines end that way.
std::string linesOf(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines)
        text += line + "\r\n";
    return text;
}

// Names of the open descriptors of a live process under /proc; the directory iterator throws if
// the process is already gone.
std::set<std::string> descriptorsOf(pid_t pid) {
    std::set<std::string> names;
    const auto path = "/proc/" + std::to_string(pid) + "/fd";
    for (const auto& entry : std::filesystem::directory_iterator(path))
        names.insert(entry.path().filename().string());
    return names;
}

} // namespace

// With sh -c, the first extra argument becomes $0, so "x" is skipped and "$1|$2" prints "a b|c";
// execName replaces argument 0; an empty environment makes env print nothing, std::nullopt means
// defaultEnvironment(), and a directory that cannot be entered leaves the child in the test's own
// directory.
TEST(LocalProcess, ChildSeesItsArgumentsEnvironmentAndDirectory) {
    struct Case {
        const char* name;
        std::string executable;
        std::vector<std::string> args;
        std::optional<std::vector<std::string>> environment;
        std::optional<std::string> execName;
        std::optional<std::string> directory;
        std::string expected;
    };
    const std::string here = std::filesystem::current_path().string();
    const Case cases[] = {
        {"argument 0 is the executable",
         "/bin/sh",
         {"-c", "echo $0"},
         plainEnvironment,
         {},
         {},
         "/bin/sh\r\n"},
        {"argument 0 is the exec name", "/bin/sh", {"-c", "echo $0"}, plainEnvironment, "-sh", {}, "-sh\r\n"},
        {"arguments in order",
         "/bin/sh",
         {"-c", "echo \"$1|$2\"", "x", "a b", "c"},
         plainEnvironment,
         {},
         {},
         "a b|c\r\n"},
        {"empty environment stays empty", "/usr/bin/env", {}, std::vector<std::string>{}, {}, {}, ""},
        {"environment as given",
         "/usr/bin/env",
         {},
         std::vector<std::string>{"B=2", "A=1"},
         {},
         {},
         "B=2\r\nA=1\r\n"},
        {"default environment",
         "/usr/bin/env",
         {},
         std::nullopt,
         {},
         {},
         linesOf(LocalProcess::defaultEnvironment())},
        {"working directory", "/bin/pwd", {}, plainEnvironment, {}, "/", "/\r\n"},
        {"directory that cannot be entered is ignored",
         "/bin/pwd",
         {},
         plainEnvironment,
         {},
         "/nonexistent-dir",
         here + "\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session session;
        // Arguments: executable, argument list, environment, exec name, working directory.
        session.process.startProcess(c.executable, c.args, c.environment, c.execName, c.directory);
        ASSERT_TRUE(session.waitForEnd());
        EXPECT_EQ(session.delegate.output, c.expected);
        EXPECT_EQ(session.delegate.exits, std::vector<std::optional<int32_t>>{0});
    }
    EXPECT_EQ(LocalProcess::defaultEnvironment().at(0), "TERM=xterm-256color");
}

// A failed exec reports 127; a child killed by a signal reports 128 plus its number, so SIGKILL
// (9) gives 137 and SIGTERM (15) gives 143.
TEST(LocalProcess, ReportsTheEndOnceWithTheExitStatus) {
    struct Case {
        const char* name;
        std::string executable;
        std::vector<std::string> args;
        int32_t expected;
    };
    const Case cases[] = {
        {"exit status", "/bin/sh", {"-c", "exit 3"}, 3},
        {"program that cannot be executed", "/nonexistent", {}, 127},
        // A killed child used to be reported as a success (0).
        {"killed by SIGKILL", "/bin/sh", {"-c", "kill -KILL $$"}, 137},
        {"killed by SIGTERM", "/bin/sh", {"-c", "kill -TERM $$"}, 143},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session session;
        session.process.startProcess(c.executable, c.args, plainEnvironment);
        EXPECT_TRUE(session.process.running());
        EXPECT_GT(session.process.shellPid(), 0);
        ASSERT_TRUE(session.waitForEnd());
        EXPECT_EQ(session.delegate.exits, std::vector<std::optional<int32_t>>{c.expected});
        EXPECT_FALSE(session.process.running());
        // By the time the end is reported, the terminal is closed and the pid is already reaped.
        EXPECT_EQ(session.process.childfd(), -1);
        EXPECT_TRUE(isGone(session.process.shellPid())) << "reaped before the report";
        // Nothing else is reported, and a terminate() afterwards has no one to signal.
        session.process.terminate();
        // Serves the loop for twice endOfInputGrace so a late second report would have time to
        // arrive.
        session.executor.runUntil([] { return false; }, 2 * LocalProcess::endOfInputGrace);
        EXPECT_EQ(session.delegate.exits.size(), 1u);
    }
}

// The size is set before start, so the terminal opens with it: TIOCGWINSZ on the master reads it
// back and stty prints "rows columns". The shell then blocks in read while the size changes to 40
// x 120; "go" is echoed by the terminal and the second stty shows the new size.
TEST(LocalProcess, WindowSizeReachesTheTerminal) {
    Session session;
    session.delegate.size = {30, 100, 1600, 480};
    session.process.startProcess("/bin/sh", {"-c", "stty size; read line; stty size"}, plainEnvironment);
    ASSERT_TRUE(session.process.running());

    winsize seen{};
    ASSERT_EQ(ioctl(session.process.childfd(), TIOCGWINSZ, &seen), 0);
    EXPECT_EQ(seen.ws_row, 30);
    EXPECT_EQ(seen.ws_col, 100);
    EXPECT_EQ(seen.ws_xpixel, 1600);
    EXPECT_EQ(seen.ws_ypixel, 480);
    ASSERT_TRUE(session.waitForOutput("30 100\r\n"));

    EXPECT_EQ(PseudoTerminalHelpers::setWinSize(session.process.childfd(), {40, 120, 1920, 640}), 0);
    const auto go = bytesOf("go\n");
    session.process.send(go);
    ASSERT_TRUE(session.waitForEnd());
    EXPECT_EQ(session.delegate.output, "30 100\r\ngo\r\n40 120\r\n");
    EXPECT_EQ(session.delegate.exits, std::vector<std::optional<int32_t>>{0});
}

// A second start while the first child runs keeps its pid and descriptor; cat's input appears
// twice, once echoed by the terminal and once from cat, and "second" never appears.
TEST(LocalProcess, SecondStartChangesNothing) {
    Session session;
    session.process.startProcess("/bin/cat", {}, plainEnvironment);
    const auto pid = session.process.shellPid();
    const auto fd = session.process.childfd();
    session.process.startProcess("/bin/echo", {"second"}, plainEnvironment);
    EXPECT_EQ(session.process.shellPid(), pid);
    EXPECT_EQ(session.process.childfd(), fd);
    EXPECT_TRUE(session.process.running());

    session.process.send(bytesOf("first\n"));
    ASSERT_TRUE(session.waitForOutput("first\r\nfirst\r\n"));
    EXPECT_EQ(session.delegate.output, "first\r\nfirst\r\n");
    session.process.terminate();
    EXPECT_TRUE(waitUntilGone(session.executor, pid));
}

// Every byte arrives, in order, before the end is reported (which used to overtake the last output);
// whether delivery is batched or chunk by chunk.
TEST(LocalProcess, OutputArrivesWholeAndInOrderBeforeTheEnd) {
    // seq 1 200000 writes 1,088,895 digits plus two bytes per line after "\r\n" translation,
    // 1,488,895 bytes, far more than one read, which is why more than one chunk is expected.
    std::string expected;
    for (int i = 1; i <= 200000; ++i)
        expected += std::to_string(i) + "\r\n";
    for (const bool usesMainQueue : {true, false}) {
        SCOPED_TRACE(usesMainQueue ? "batched" : "chunk by chunk");
        Session session(usesMainQueue);
        session.process.startProcess("/usr/bin/seq", {"1", "200000"}, plainEnvironment);
        ASSERT_TRUE(session.waitForEnd());
        EXPECT_EQ(session.delegate.exits, std::vector<std::optional<int32_t>>{0});
        // Equal to the whole output: every byte was delivered before processTerminated ran.
        EXPECT_EQ(session.delegate.outputAtExit, expected.size());
        // A bare == keeps a failure message to the two sizes instead of printing megabytes of
        // text.
        EXPECT_TRUE(session.delegate.output == expected)
            << "received " << session.delegate.output.size() << " bytes of " << expected.size();
        EXPECT_GT(session.delegate.chunks, 1u);
    }
}

// A flood's reads may wait for more before the executor is woken; a flood that stops must still arrive
// while its program lives on, and a key echoed after it at once.
TEST(LocalProcess, OutputHeldDuringAFloodArrivesWhenTheFloodStops) {
    // 300000 bytes of "x", then the shell blocks in read, so the program outlives its flood; each
    // wait is capped at 5 s instead of patience, so held output shows up as a failure.
    Session session;
    session.process.startProcess("/bin/sh", {"-c", "head -c 300000 /dev/zero | tr '\\0' x; read -r line"},
                                 plainEnvironment);
    ASSERT_TRUE(session.process.running());
    const auto flooded = [&] {
        return std::count(session.delegate.output.begin(), session.delegate.output.end(), 'x') == 300000;
    };
    ASSERT_TRUE(session.executor.runUntil(flooded, 5s));
    EXPECT_TRUE(session.delegate.exits.empty());
    session.process.send(bytesOf("k"));
    ASSERT_TRUE(session.executor.runUntil([&] { return session.delegate.output.back() == 'k'; }, 5s));
    // A zero grace, so the child is killed without waiting.
    session.process.terminate(0ms);
}

// terminate() used to leave a zombie per closed session.
TEST(LocalProcess, TerminateReportsNothingAndLeavesNoZombie) {
    // exec makes the sleeping program keep the shell's pid. After terminate the process is not
    // running, its terminal is closed and sends are dropped; the pid is reaped with no end
    // reported.
    Session session;
    session.process.startProcess("/bin/sh", {"-c", "echo ready; exec /bin/sleep 1000"}, plainEnvironment);
    ASSERT_TRUE(session.waitForOutput("ready"));
    const auto pid = session.process.shellPid();
    session.process.terminate();
    EXPECT_FALSE(session.process.running());
    EXPECT_EQ(session.process.childfd(), -1);
    session.process.send(bytesOf("dropped\n"));
    EXPECT_EQ(session.process.sendCount(), 0);

    EXPECT_TRUE(waitUntilGone(session.executor, pid));
    session.executor.runUntil([] { return false; }, 2 * LocalProcess::endOfInputGrace);
    EXPECT_TRUE(session.delegate.exits.empty());
}

// Without close-on-exec and closing inherited descriptors, every shell held the other sessions'
// masters, and closing a session did not hang up its shell.
TEST(LocalProcess, ClosingOneOfTwoSessionsHangsUpItsShell) {
    // The first child ignores SIGTERM, and closing its session must still end it while the second
    // session lives on.
    Session first;
    Session second;
    // Deaf to SIGTERM: only the hang-up can end it.
    first.process.startProcess("/bin/sh", {"-c", "trap '' TERM; echo ready; exec /bin/sleep 1000"},
                               plainEnvironment);
    ASSERT_TRUE(first.waitForOutput("ready"));
    second.process.startProcess("/bin/cat", {}, plainEnvironment);
    // Once cat answers, the child has executed it.
    second.process.send(bytesOf("x\n"));
    ASSERT_TRUE(second.waitForOutput("x\r\nx\r\n"));
    // cat holds only standard input, output and error, and none of the first session's
    // descriptors.
    EXPECT_EQ(descriptorsOf(second.process.shellPid()), (std::set<std::string>{"0", "1", "2"}));

    const auto pid = first.process.shellPid();
    first.process.terminate();
    EXPECT_TRUE(waitUntilGone(first.executor, pid));
    EXPECT_TRUE(second.process.running());
    EXPECT_FALSE(isGone(second.process.shellPid()));
    EXPECT_TRUE(first.delegate.exits.empty());
}

// Sets up an ignored SIGUSR1, a blocked SIGUSR2 and a descriptor without close-on-exec, then
// checks the child sees zeroed blocked and ignored masks in /proc/self/status and only 0, 1, 2 and
// 3 open; the host state is put back at the end.
TEST(LocalProcess, ChildStartsWithDefaultSignalsAndNoInheritedDescriptors) {
    // What a host may well have: an ignored signal, a blocked one, a descriptor without close-on-exec.
    struct sigaction ignore {};
    struct sigaction previousAction {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGUSR1, &ignore, &previousAction);
    sigset_t blocked;
    sigset_t previousMask;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR2);
    pthread_sigmask(SIG_BLOCK, &blocked, &previousMask);
    const int inherited = open("/dev/null", O_RDONLY);

    struct Case {
        const char* name;
        std::string executable;
        std::vector<std::string> args;
        std::string expected;
    };
    const Case cases[] = {
        {"signals",
         "/bin/grep",
         {"-E", "^Sig(Blk|Ign)", "/proc/self/status"},
         "SigBlk:\t0000000000000000\r\nSigIgn:\t0000000000000000\r\n"},
        // 3 is the directory ls reads.
        {"descriptors", "/bin/ls", {"-1", "/proc/self/fd"}, "0\r\n1\r\n2\r\n3\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session session;
        session.process.startProcess(c.executable, c.args, plainEnvironment);
        ASSERT_TRUE(session.waitForEnd());
        EXPECT_EQ(session.delegate.output, c.expected);
    }

    close(inherited);
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    sigaction(SIGUSR1, &previousAction, nullptr);
}

// The shell moves its own standard input, output and error off the terminal, so input ends while
// the child lives: running() turns false and childfd is -1, yet no end is reported. SIGUSR1 then
// makes it exit 4, and only that is reported.
TEST(LocalProcess, InputCanEndBeforeTheChild) {
    Session session;
    session.process.startProcess(
        "/bin/sh",
        {"-c", "trap 'exit 4' USR1; exec </dev/null >/dev/null 2>&1; while :; do sleep 0.02; done"},
        plainEnvironment);
    ASSERT_TRUE(session.waitFor([&] { return !session.process.running(); }));
    EXPECT_EQ(session.process.childfd(), -1);
    EXPECT_TRUE(session.delegate.exits.empty()) << "the child is still running";
    session.process.send(bytesOf("dropped"));
    EXPECT_EQ(session.process.sendCount(), 0);

    kill(session.process.shellPid(), SIGUSR1);
    ASSERT_TRUE(session.waitForEnd());
    EXPECT_EQ(session.delegate.exits, std::vector<std::optional<int32_t>>{4});
}

// A background holder ignores the hang-up, prints "holder <pid>" and keeps the terminal open; the
// shell waits in read, so the holder is in place before the shell exits 3.
TEST(LocalProcess, EndIsReportedWhileSomethingLeftBehindHoldsTheTerminal) {
    Session session;
    // The holder ignores the hang-up and keeps the terminal open after the shell has gone; the shell
    // waits until the holder is in place.
    session.process.startProcess(
        "/bin/sh",
        {"-c",
         "(trap '' HUP; exec /bin/sh -c 'echo \"holder $$\"; exec /bin/sleep 1000') & read line; exit 3"},
        plainEnvironment);
    // The shell prints nothing before read, so the first complete line is the holder's, with its
    // pid whole.
    ASSERT_TRUE(session.waitForOutput("\r\n"));
    std::istringstream words(session.delegate.output);
    std::string word;
    pid_t holder = 0;
    words >> word >> holder;
    ASSERT_EQ(word, "holder");
    ASSERT_GT(holder, 0);
    // Releases the shell's read so it exits 3 while the holder still holds the terminal.
    session.process.send(bytesOf("\n"));

    ASSERT_TRUE(session.waitForEnd());
    EXPECT_EQ(session.delegate.exits, std::vector<std::optional<int32_t>>{3});
    EXPECT_FALSE(isGone(holder)) << "the end came while the terminal was still held";
    kill(holder, SIGKILL);
}

// A folder per test process, cleared first. With setDebugIO and host logging, the dump files log-0
// up to logFileCounter() - 1, joined, must equal what was delivered. A folder that does not exist
// leaves no dump files and reports an error, yet delivery goes on, and without debugIO no info
// traces are logged.
TEST(LocalProcess, DebugLinesAndDumpFiles) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("local-process-dumps-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);

    // Counts only processIO entries of the given severity, so other diagnostics captured meanwhile
    // do not count.
    const auto count = [](const std::vector<DiagnosticsCapture::Entry>& entries,
                          DiagnosticSeverity severity) {
        return std::count_if(entries.begin(), entries.end(), [&](const DiagnosticsCapture::Entry& e) {
            return e.kind == DiagnosticKind::processIO && e.severity == severity;
        });
    };
    DiagnosticsCapture capture;
    {
        Session session;
        session.process.setDebugIO(true);
        session.process.setHostLogging(folder.string());
        session.process.startProcess("/bin/cat", {}, plainEnvironment);
        session.process.send(bytesOf("ab\n"));
        const bool echoed = session.waitForOutput("ab\r\nab\r\n");
        // terminate runs before the ASSERT, so a failed wait still ends the child.
        session.process.terminate();
        ASSERT_TRUE(echoed);

        std::string dumped;
        for (int i = 0; i < session.process.logFileCounter(); ++i) {
            std::ifstream file(folder / ("log-" + std::to_string(i)), std::ios::binary);
            dumped.append(std::istreambuf_iterator<char>(file), {});
        }
        EXPECT_EQ(dumped, session.delegate.output);
        EXPECT_EQ(session.process.sendCount(), 1);
    }
    // The send queued, the send completed, at least one read: traces, never failures.
    auto entries = capture.takeEntries();
    EXPECT_GE(count(entries, DiagnosticSeverity::info), 3);
    EXPECT_EQ(count(entries, DiagnosticSeverity::error), 0);

    {
        Session session;
        session.process.setHostLogging("/nonexistent-dir");
        session.process.startProcess("/bin/echo", {"hi"}, plainEnvironment);
        ASSERT_TRUE(session.waitForEnd());
        EXPECT_EQ(session.delegate.output, "hi\r\n") << "delivery goes on";
        EXPECT_EQ(session.process.logFileCounter(), 0);
    }
    entries = capture.takeEntries();
    EXPECT_GE(count(entries, DiagnosticSeverity::error), 1) << "the failed dump is reported";
    EXPECT_EQ(count(entries, DiagnosticSeverity::info), 0) << "no traces without debugIO";
    std::filesystem::remove_all(folder);
}

// Delivery on a manual clock: the test plays the reader thread (enqueueReceivedData) and the executor.

namespace {

// Exposes the protected enqueueReceivedData and pendingState and the constructors, so a test can
// play the reader thread and inspect the pending list.
class QueuedProcess : public LocalProcess {
public:
    using LocalProcess::enqueueReceivedData;
    using LocalProcess::LocalProcess;
    using LocalProcess::pendingState;
};

// A delivered chunk with the pending list's chunk count and index as seen while it was delivered.
struct Delivery {
    std::string chunk;
    size_t pendingCount;
    size_t pendingIndex;
};

struct DrainBench {
    DrainBench() {
        // Records each delivery with the pending state at that moment, logs it, and advances the
        // manual clock by costPerChunk, so each chunk costs time without real waiting.
        delegate.onData = [this](std::span<const uint8_t> slice) {
            const auto state = process.pendingState();
            deliveries.push_back(
                {std::string(slice.begin(), slice.end()), state.chunkCount, state.chunkIndex});
            log += std::string(slice.begin(), slice.end()) + " ";
            executor.advanceClock(costPerChunk);
        };
    }
    // Enqueues "c<first>" through "c<last>" as separate reads.
    void enqueue(int first, int last) {
        for (int i = first; i <= last; ++i)
            process.enqueueReceivedData(bytesOf("c" + std::to_string(i)));
    }

    ManualExecutor executor;
    RecordingDelegate delegate;
    QueuedProcess process{&delegate, executor};
    std::vector<Delivery> deliveries;
    std::string log;
    std::chrono::nanoseconds costPerChunk{0};
};

} // namespace

// 40 reads post one drain job that delivers them all in order. The index moves past a chunk before
// it is delivered: c31 sees count 40, index 31. Taking c32 removes the 32 consumed chunks, so c32
// sees count 8, index 0, and c33 index 1. Afterwards the list is empty, unscheduled, and keeps its
// storage.
TEST(LocalProcessDrain, OneJobDeliversManyReadsInOrderAndCompactsEvery32) {
    DrainBench bench;
    bench.enqueue(1, 40);
    EXPECT_EQ(bench.executor.queuedCount(), 1u) << "one drain job for all the reads";
    EXPECT_TRUE(bench.process.pendingState().scheduled);

    EXPECT_EQ(bench.executor.runDue(), 1u);
    ASSERT_EQ(bench.deliveries.size(), 40u);
    for (size_t i = 0; i < 40; ++i)
        EXPECT_EQ(bench.deliveries[i].chunk, "c" + std::to_string(i + 1));
    // The list is compacted as the 32nd chunk is taken, before it is delivered.
    EXPECT_EQ(bench.deliveries[30].pendingCount, 40u);
    EXPECT_EQ(bench.deliveries[30].pendingIndex, 31u);
    EXPECT_EQ(bench.deliveries[31].pendingCount, 8u);
    EXPECT_EQ(bench.deliveries[31].pendingIndex, 0u);
    EXPECT_EQ(bench.deliveries[32].pendingCount, 8u);
    EXPECT_EQ(bench.deliveries[32].pendingIndex, 1u);

    const auto state = bench.process.pendingState();
    EXPECT_EQ(state.chunkCount, 0u);
    EXPECT_EQ(state.chunkIndex, 0u);
    EXPECT_FALSE(state.scheduled);
    EXPECT_GE(state.capacity, 8u) << "the emptied list keeps its storage";

    // Idle again: the next read posts a new job.
    bench.enqueue(41, 41);
    EXPECT_EQ(bench.executor.queuedCount(), 1u);
}

// At 1 ms per chunk the job stops after c4, as 4 ms have passed, and posts a continuation behind
// the "other" job already queued, so "other" runs before c5; c11, enqueued meanwhile, joins the
// queued drain.
TEST(LocalProcessDrain, YieldsAfterFourMillisecondsAndResumesInOrder) {
    DrainBench bench;
    bench.costPerChunk = 1ms;
    bench.enqueue(1, 10);
    bench.executor.post([&] { bench.log += "other "; });

    EXPECT_TRUE(bench.executor.runOne());
    EXPECT_EQ(bench.log, "c1 c2 c3 c4 ");
    EXPECT_EQ(bench.executor.queuedCount(), 2u) << "the other job and the continuation";
    bench.enqueue(11, 11);
    EXPECT_EQ(bench.executor.queuedCount(), 2u) << "no second drain job while one is queued";

    bench.executor.runDue();
    EXPECT_EQ(bench.log, "c1 c2 c3 c4 other c5 c6 c7 c8 c9 c10 c11 ");
    EXPECT_FALSE(bench.process.pendingState().scheduled);

    // A chunk slower than the slice still goes out, one per job; the last job finds the list empty.
    DrainBench slow;
    // Each 10 ms chunk overruns the slice at once, so each job delivers one and posts a
    // continuation, even after c3; that fourth job finds nothing, and then none is left.
    slow.costPerChunk = 10ms;
    slow.enqueue(1, 3);
    for (const char* expected : {"c1 ", "c1 c2 ", "c1 c2 c3 ", "c1 c2 c3 "}) {
        EXPECT_TRUE(slow.executor.runOne());
        EXPECT_EQ(slow.log, expected);
    }
    EXPECT_FALSE(slow.executor.runOne());
}

TEST(LocalProcessDrain, LargeReadsGoOutInPiecesInOrder) {
    // Large reads are split into pieces of deliveryPieceBytes: piece + 1 gives piece then 1, and 3
    // * piece - 5 gives two pieces then piece - 5.
    constexpr size_t piece = LocalProcess::deliveryPieceBytes;
    const struct {
        size_t size;
        std::vector<size_t> pieces;
    } cases[] = {
        {1, {1}},
        {piece, {piece}},
        {piece + 1, {piece, 1}},
        {3 * piece - 5, {piece, piece, piece - 5}},
    };
    for (const auto& c : cases) {
        DrainBench bench;
        std::string read(c.size, 'x');
        // Letters cycle a to z, so pieces joined out of order would not match the read.
        for (size_t i = 0; i < read.size(); ++i)
            read[i] = char('a' + i % 26);
        bench.process.enqueueReceivedData(bytesOf(read));
        bench.executor.runDue();
        std::vector<size_t> sizes;
        std::string joined;
        for (const Delivery& delivery : bench.deliveries) {
            sizes.push_back(delivery.chunk.size());
            joined += delivery.chunk;
        }
        EXPECT_EQ(sizes, c.pieces) << c.size;
        EXPECT_EQ(joined, read) << c.size;
    }

    // The processor is offered between the pieces of a drain, never before its first.
    DrainBench yielding;
    // Three pieces from one read plus two small chunks make 5 deliveries with 4 yields, one
    // between each pair; a lone chunk, with nothing before it in its drain, adds no yield.
    yielding.process.enqueueReceivedData(bytesOf(std::string(2 * piece + 1, 'z')));
    yielding.enqueue(1, 2);
    yielding.executor.runDue();
    EXPECT_EQ(yielding.deliveries.size(), 5u);
    EXPECT_EQ(yielding.executor.yieldCount, 4u);
    yielding.enqueue(3, 3);
    yielding.executor.runDue();
    EXPECT_EQ(yielding.executor.yieldCount, 4u) << "an echo alone yields nothing";

    // A delegate that lets go in the middle of a read gets none of the rest.
    DrainBench bench;
    // Clears the delegate during the first of two pieces; the second is never delivered.
    bench.delegate.onData = [&](std::span<const uint8_t> slice) {
        bench.deliveries.push_back({std::string(slice.begin(), slice.end()), 0, 0});
        bench.process.setDelegate(nullptr);
    };
    bench.process.enqueueReceivedData(bytesOf(std::string(2 * piece, 'y')));
    bench.executor.runDue();
    EXPECT_EQ(bench.deliveries.size(), 1u);
}

// A parse that falls behind the program (its drain used up the time slice) keeps the processor: the
// program is ahead already. Once a drain catches up, pieces yield again.
TEST(LocalProcessDrain, AParseBehindTheProgramDoesNotYield) {
    // The first job delivers c1 to c4 with a yield between each pair (3) and runs out its slice;
    // the continuations that finish c5 to c10 yield nothing. A fresh drain of three chunks yields
    // twice more, 5 in all.
    DrainBench bench;
    bench.costPerChunk = 1ms;
    bench.enqueue(1, 10);
    EXPECT_TRUE(bench.executor.runOne());
    EXPECT_EQ(bench.deliveries.size(), 4u);
    EXPECT_EQ(bench.executor.yieldCount, 3u) << "not behind yet";
    bench.executor.runDue();
    EXPECT_EQ(bench.deliveries.size(), 10u);
    EXPECT_EQ(bench.executor.yieldCount, 3u) << "the continuations do not yield";

    bench.enqueue(11, 13);
    bench.executor.runDue();
    EXPECT_EQ(bench.executor.yieldCount, 5u) << "caught up: yielding again";
}

TEST(LocalProcessDrain, ChunksWithoutADelegateAreDropped) {
    DrainBench bench;
    bench.enqueue(1, 5);
    // The delegate is removed before the drain runs: the chunks are dropped and the list is
    // emptied.
    bench.process.setDelegate(nullptr);
    bench.executor.runDue();
    EXPECT_TRUE(bench.deliveries.empty());
    EXPECT_EQ(bench.process.pendingState().chunkCount, 0u);

    // A job that outlives its process does nothing.
    auto executor = std::make_unique<ManualExecutor>();
    RecordingDelegate delegate;
    {
        QueuedProcess process(&delegate, *executor);
        process.enqueueReceivedData(bytesOf("late"));
    }
    EXPECT_EQ(executor->runDue(), 1u);
    EXPECT_TRUE(delegate.output.empty());
}

// Programs that misbehave towards their host.

namespace {

// Ended: gone, or a zombie of a parent that is not us (what init reaps in its own time).
bool hasEnded(pid_t pid) {
    // In /proc/<pid>/stat the state letter follows the last ")" and a space; rfind is used because
    // the command name may contain ")". An unreadable file gives an empty line, counted as ended.
    if (isGone(pid)) return true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const auto close = line.rfind(')');
    return close == std::string::npos || line.substr(close + 2, 1) == "Z";
}

bool waitUntilEnded(RunLoopExecutor& executor, pid_t pid) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!hasEnded(pid)) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        executor.runUntil([] { return false; }, 5ms);
    }
    return true;
}

// The first whole number after the word in the text, or 0.
pid_t numberAfter(const std::string& text, std::string_view word) {
    // atoi stops at the first non-digit, so "sleeper 123\r\n" gives 123; a missing word or missing
    // digits give 0.
    const auto at = text.find(word);
    if (at == std::string::npos) return 0;
    return pid_t(std::atoi(text.c_str() + at + word.size()));
}

} // namespace

// Used to hold all of it: 1,000 MiB sent to a program that does not read were 1,005 MiB resident.
TEST(LocalProcess, InputForAProgramThatDoesNotReadIsBounded) {
    // raw -echo keeps the terminal from echoing the input back as output. Eight 1 MiB sends to a
    // program that never reads: in all, between maxQueuedInputBytes and that plus 1 MiB is taken,
    // the terminal holding part of it, and the last send takes 0. Ending the process logs a
    // "Dropped " warning.
    DiagnosticsCapture capture;
    Session session;
    session.process.startProcess("/bin/sh", {"-c", "stty raw -echo; echo ready; exec /bin/sleep 1000"},
                                 plainEnvironment);
    ASSERT_TRUE(session.waitForOutput("ready"));
    const std::vector<uint8_t> mebibyte(1024 * 1024, 'x');
    size_t taken = 0;
    size_t lastTaken = 0;
    for (int i = 0; i < 8; ++i)
        taken += lastTaken = session.process.send(mebibyte);
    EXPECT_LE(taken, LocalProcess::maxQueuedInputBytes + mebibyte.size()) << "the terminal takes some";
    EXPECT_GE(taken, LocalProcess::maxQueuedInputBytes);
    EXPECT_EQ(lastTaken, 0u) << "a send past the bound says it could not take the bytes";

    session.process.terminate(0ms);
    bool droppedReported = false;
    for (const auto& entry : capture.takeEntries())
        droppedReported |= entry.kind == DiagnosticKind::processIO &&
                           entry.severity == DiagnosticSeverity::warning && entry.text.find("Dropped ") == 0;
    EXPECT_TRUE(droppedReported) << "what the program never read is logged with its count";
}

// A program deaf to the hang-up and to SIGTERM used to outlive its terminal.
TEST(LocalProcess, TerminateKillsAProgramThatIgnoresItsSignals) {
    // The shell and its background sleep ignore the hang-up and SIGTERM; terminate(100ms) must
    // still kill the shell after that grace and reap it, and end the sleep too, which hasEnded
    // accepts as a zombie of another parent.
    Session session;
    session.process.startProcess(
        "/bin/sh",
        {"-c", "trap '' HUP TERM; /bin/sleep 1000 & echo \"sleeper $!\"; while :; do sleep 0.05; done"},
        plainEnvironment);
    ASSERT_TRUE(session.waitForOutput("\r\n"));
    const pid_t shell = session.process.shellPid();
    const pid_t sleeper = numberAfter(session.delegate.output, "sleeper ");
    ASSERT_GT(sleeper, 0);
    session.process.terminate(100ms);
    EXPECT_TRUE(waitUntilGone(session.executor, shell)) << "killed after the grace and reaped";
    EXPECT_TRUE(waitUntilEnded(session.executor, sleeper)) << "its process group goes with it";
    EXPECT_TRUE(session.delegate.exits.empty());
}

// Used to be reported only after 100 ms of quiet, so never while something left behind kept writing.
TEST(LocalProcess, EndIsReportedWhileSomethingLeftBehindKeepsWriting) {
    // The writer ignores the hang-up and writes "tick" every 0.05 s. Exit 5 must be reported while
    // it writes on, and its later output, over 10 more bytes (two "tick\r\n" lines or more), still
    // arrives; leaving the block destroys the session.
    pid_t writer = 0;
    {
        Session session;
        // The shell waits until the writer is in place and deaf to the hang-up.
        session.process.startProcess(
            "/bin/sh",
            {"-c",
             "(trap '' HUP; exec /bin/sh -c 'echo \"writer $$\"; while :; do echo tick; sleep 0.05; done') & "
             "read line; exit 5"},
            plainEnvironment);
        // Waiting for a line end after "writer " ensures the whole pid has arrived before it is
        // read.
        ASSERT_TRUE(session.waitForOutput("writer "));
        ASSERT_TRUE(session.waitForOutput("\r\n"));
        writer = numberAfter(session.delegate.output, "writer ");
        ASSERT_GT(writer, 0);
        session.process.send(bytesOf("\n"));
        ASSERT_TRUE(session.waitForEnd());
        EXPECT_EQ(session.delegate.exits, std::vector<std::optional<int32_t>>{5});
        EXPECT_FALSE(session.process.running());
        const size_t atEnd = session.delegate.output.size();
        EXPECT_TRUE(session.waitFor([&] { return session.delegate.output.size() > atEnd + 10; }))
            << "what it writes later is still shown";
        EXPECT_FALSE(hasEnded(writer));
    }
    // Closing the terminal ends what was left behind.
    RunLoopExecutor idle;
    EXPECT_TRUE(waitUntilEnded(idle, writer));
}
