// Node numbers among the connections served at one time. Node n is held by
// an exclusive flock(2) on the file NODEn.LCK in a folder all of
// tarnwell-serve's instances share; the lock goes with the process that
// holds it, so a node is free again the moment its holder ends, however it
// ends, and a file left behind means nothing. The folder is made open to
// every user (mode 1777, as /tmp) and the lock files readable and writable by
// all, so that instances running as different users share the numbers; a
// lock is taken also on a file opened for reading only.
#pragma once

#include <optional>
#include <string>

namespace tarnwell {

class NodeLease {
public:
    // The lowest free node from 1 to `count`, held until the lease ends;
    // nothing when all are taken. Makes `folder` when it is missing (its
    // parent must exist). Throws std::runtime_error naming the file and the
    // system's reason when the folder cannot be made or a lock file cannot
    // be opened.
    static std::optional<NodeLease> take(const std::string& folder, int count);

    NodeLease(NodeLease&& other) noexcept;
    NodeLease& operator=(NodeLease&&) = delete;
    NodeLease(const NodeLease&) = delete;
    ~NodeLease();

    int number() const { return number_; }

private:
    NodeLease(int number, int fd) : number_(number), fd_(fd) {}
    int number_;
    int fd_;
};

}  // namespace tarnwell
