#include "support/ScratchInMemory.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <cstdlib>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace lumvard::test {

namespace {

constexpr unsigned long long kRoomNeeded = 1ull << 30; // the largest test writes far less

QString &folder() {
    static QString f;
    return f;
}
pid_t owner = 0;

// Only by the test program that made it: a forked child (a death test) exits through here too.
void removeFolder() {
    if (!folder().isEmpty() && ::getpid() == owner) QDir(folder()).removeRecursively();
}

} // namespace

void KeepScratchFilesInMemory() {
    if (!qEnvironmentVariableIsEmpty("TMPDIR")) return;
    struct statfs fs {};
    if (::statfs("/dev/shm", &fs) != 0 || fs.f_type != TMPFS_MAGIC ||
        (unsigned long long)fs.f_bavail * fs.f_bsize < kRoomNeeded || ::access("/dev/shm", W_OK) != 0)
        return;
    char name[] = "/dev/shm/lumvard-tests-XXXXXX";
    if (!::mkdtemp(name)) return;
    folder() = QFile::decodeName(name);
    owner = ::getpid();
    ::setenv("TMPDIR", name, 1);
    std::atexit(removeFolder);
}

} // namespace lumvard::test
