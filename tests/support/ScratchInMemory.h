#pragma once
// The tests' scratch files (databases, backups, exports) in memory: a SQLite database flushes its file
// at every commit, and on a shared virtual disk those flushes take most of a test's time. Used when
// /dev/shm is a memory file system with room to spare and TMPDIR was not chosen by whoever runs the
// tests; the folder goes when the test program ends. Children (tools, workers) inherit it.
namespace lumvard::test {

void KeepScratchFilesInMemory();

} // namespace lumvard::test
