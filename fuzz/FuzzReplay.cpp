// Replays the seed corpora (and any crash files kept by libFuzzer) through the fuzz targets' bodies,
// built with the normal compiler: `fuzz-replay <target> <file or directory>...`. Exit 0 when every
// input passed; a broken invariant aborts, naming the input first.
#include "FuzzEntry.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <map>
#include <string>

namespace lumvard::fuzz {
// The bodies are defined in each target's own file. Without LUMVARD_LIBFUZZER the entry macro
// expands to nothing, so calling them by name is the only way in.
int recordFile(const uint8_t *data, size_t size);
int configStore(const uint8_t *data, size_t size);
int tableFile(const uint8_t *data, size_t size);
int textWidth(const uint8_t *data, size_t size);
int backupFile(const uint8_t *data, size_t size);
} // namespace lumvard::fuzz

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    using Body = int (*)(const uint8_t *, size_t);
    // Maps the target name given as the first argument to its body; the lookup is by exact name.
    const std::map<std::string, Body> targets = {{"record_file", lumvard::fuzz::recordFile},
                                                 {"config_store", lumvard::fuzz::configStore},
                                                 {"table_file", lumvard::fuzz::tableFile},
                                                 {"text_width", lumvard::fuzz::textWidth},
                                                 {"backup_file", lumvard::fuzz::backupFile}};
    // A target name and at least one path are required. With argc ≤ 2, or with an unknown name,
    // the usage line is printed and the exit code is 2.
    const auto target = argc > 2 ? targets.find(argv[1]) : targets.end();
    if (target == targets.end()) {
        std::fprintf(stderr,
                     "usage: fuzz-replay <record_file|config_store|table_file|text_width> <path>...\n");
        return 2;
    }
    int inputs = 0;
    // Reads the whole file and hands its bytes to the body. The path goes to stderr first, so when
    // fail() aborts, the last line names the offending input.
    auto replay = [&](const QString &path) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
            // An unreadable path stops the replay with exit code 1 before any later input runs.
            std::exit(1);
        }
        const QByteArray bytes = f.readAll();
        std::fprintf(stderr, "%s\n", qPrintable(path));
        target->second(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
        ++inputs;
    };
    for (int i = 2; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        if (QFileInfo(path).isDir()) {
            // Directories are walked recursively, taking files only, in the order the iterator
            // yields them.
            QDirIterator it(path, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext())
                replay(it.next());
        } else {
            replay(path);
        }
    }
    std::printf("%s: %d inputs passed\n", argv[1], inputs);
    // Zero inputs, for example only empty directories, returns 1, so an empty corpus never counts
    // as passed.
    return inputs > 0 ? 0 : 1;
}
