// Node numbers among the connections served at one time. Node n is held by
// an exclusive flock(2) on the file NODEn.LCK in a folder all of
// tarnwell-serve's instances share; the lock goes with the open file, so a
// node is free again the moment the last process holding it ends, however it
// ends, and a file left behind means nothing. Every instance runs as one
// user (the units' fixed User= name), so the folder is that user's alone
// (mode 0700) and the lock files too (0600): no other user can plant a file
// there or hold a node.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace tarnwell {

class NodeLease {
public:
    // Told one line for each node skipped because its lock file cannot be
    // used (the path and why).
    using SkippedNode = std::function<void(const std::string& line)>;

    // The lowest free node from 1 to `count`, held until the lease ends;
    // nothing when all are taken. Makes `folder` (mode 0700) when it is
    // missing (its parent must exist). A lock file that is a symbolic link,
    // a directory, a FIFO or anything but a regular file, or that cannot be
    // opened for a reason of its own (no permission), is never followed or
    // locked: its node is skipped, told to `skipped`, and the search goes on.
    // Throws RunTimeError (serverError: the path and the system's reason)
    // when the folder cannot be made or used (it is missing, full, out of
    // descriptors) or a lock fails otherwise than by being held.
    static std::optional<NodeLease> take(const std::string& folder, int count,
                                         const SkippedNode& skipped = {});

    NodeLease(NodeLease&& other) noexcept;
    NodeLease& operator=(NodeLease&&) = delete;
    NodeLease(const NodeLease&) = delete;
    ~NodeLease();

    int number() const { return number_; }
    // The descriptor that holds the lock (close-on-exec): a process that
    // inherits it holds the node as long as it keeps it open.
    int descriptor() const { return fd_; }

private:
    NodeLease(int number, int fd) : number_(number), fd_(fd) {}
    int number_;
    int fd_;
};

}  // namespace tarnwell
