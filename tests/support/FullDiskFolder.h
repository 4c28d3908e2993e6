#pragma once

#include <string>

// A folder on a disk with no room left: a tmpfs of one page mounted on it
// and filled, so that every write of a file in it fails as on a full disk
// (ENOSPC) while new names can still be made. Mounting needs the right to
// mount (root in the test container); full() is false without it.
namespace TestSupport {

class FullDiskFolder {
public:
    // `path` is made if missing; it must be empty.
    explicit FullDiskFolder(std::string path);
    ~FullDiskFolder();
    FullDiskFolder(const FullDiskFolder&) = delete;
    FullDiskFolder& operator=(const FullDiskFolder&) = delete;

    bool full() const { return mFull; }
    // Why it is not full.
    const std::string& failure() const { return mFailure; }

private:
    std::string mPath;
    bool mMounted = false;
    bool mFull = false;
    std::string mFailure;
};

} // namespace TestSupport
