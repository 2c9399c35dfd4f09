#pragma once
#include "sim/MainframeEngine.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>

// The simulated mainframe on a pseudo-terminal: the program opens the slave side as its serial
// port. The server keeps its own handle on the slave, so the PC side may open and close the port
// as often as it likes, and serves on a thread of its own until stopped.
class PtyServer {
public:
    explicit PtyServer(const SimOptions &options = {});
    ~PtyServer();
    PtyServer(const PtyServer &) = delete;
    PtyServer &operator=(const PtyServer &) = delete;

    // Creates the pseudo-terminal in raw mode and starts serving; false (see error()) on failure.
    bool start();
    void stop();
    bool running() const { return worker.joinable(); }
    // The device path to open, e.g. /dev/pts/3.
    std::string slavePath() const { return path; }
    std::string error() const { return failure; }
    // The operator switched the lamp or the load (a key press in the simulator's terminal).
    void operatorSwitched();
    int commandsServed() const;

private:
    class Channel;
    SimOptions opts;
    // Both sides close early when the simulated device is removed (on the serving thread).
    int master = -1;
    int slave = -1;
    int wake = -1;
    std::string path;
    std::string failure;
    std::atomic<bool> stopping{false};
    std::unique_ptr<Channel> channel;
    std::unique_ptr<MainframeEngine> engine;
    std::thread worker;
};
