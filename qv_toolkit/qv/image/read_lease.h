#pragma once
// A read lease on an open file (Linux): the kernel grants it only while no one has the file open
// for writing, and breaks it the moment someone opens the file so; that opener waits until the
// lease is given back (the system's lease-break-time at the most). It is given back when it goes.
//
// Leases are taken on every file system of this machine's own disks and memory (ext4, XFS, Btrfs,
// tmpfs, an overlay, FAT, exFAT, NTFS ...), where every writer opens the file through this kernel,
// and on FUSE mounts, where a writer through the mount breaks the lease but one behind the FUSE
// server (beneath the mount, on another machine) does not. Not on network and cluster file
// systems: the NFS client answers as if a writer were there whenever it holds no delegation.
namespace qv {

class read_lease {
public:
    enum class outcome {
        held,
        writer_present,  // someone has the file open for writing
        none,            // no lease to be had here (file system, another user's file, not wanted)
    };

    // `fd`: a file open for reading only.
    read_lease(int fd, bool wanted);
    read_lease(const read_lease&) = delete;
    read_lease& operator=(const read_lease&) = delete;
    ~read_lease();

    outcome taken() const { return outcome_; }
    // Whether the lease is held and no one has opened the file for writing since it was taken.
    bool unbroken() const;

private:
    int fd_;
    outcome outcome_ = outcome::none;
};

// Whether every program that opens the file open as `fd` does so through this kernel, and sees
// what another writes at once: a file of this machine's own disks and memory, not of a FUSE mount
// (whose server, and the machines behind it, see a write once it reached the server) or of a
// network file system. False where that can't be told.
bool seen_through_this_kernel_only(int fd);
// The same for the files in the folder at `folder` (a path in the file system's encoding).
bool seen_through_this_kernel_only(const char* folder);

// Whether no other open file of this machine's stands for the file open as `fd` (for reading only):
// a write lease, taken and given back at once, is granted only then. Only where every program that
// may open the file opens it through this kernel (this machine's own disks and memory, not a FUSE
// mount, whose server and other machines open it out of this kernel's sight); false where that
// can't be told.
bool open_nowhere_else(int fd);

}  // namespace qv
