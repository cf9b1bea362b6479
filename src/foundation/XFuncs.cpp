/*
 * Finds the program directory, makes it the working directory with a Temp folder in it, and keeps
 * it for ProgramDir(), so initProgramDir must run before ProgramDir() means anything. Settings are
 * name/value pairs under backslash key paths, kept in a text file that each call reads whole and,
 * when changing, rewrites under a lock. A SettingsStore uses the machine-wide file when it can be
 * written, otherwise a per-user file that it reads first and the machine-wide file as a read-only
 * fallback. Scrambled values go through scramble/unscramble on their way in and out.
 */
#include "foundation/XFuncs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>
#include <cctype>

namespace lumvard {

namespace {

// A function-local static; it stays empty until initProgramDir or setProgramDir sets it.
QString &programDirValue() {
    static QString dir;
    return dir;
}

// Without a QCoreApplication, the executable path comes from the /proc/self/exe link, which is
// empty when that link cannot be read.
QString ownExecutable() {
    if (QCoreApplication::instance()) return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
}

// Drops every trailing slash but keeps a lone "/", then adds exactly one: "/opt/x//" becomes
// "/opt/x/", and "/" stays "/".
QString withOneSlash(QString dir) {
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    if (!dir.endsWith(QLatin1Char('/'))) dir += QLatin1Char('/');
    return dir;
}

} // namespace

// Keeps everything up to and including the last '/': "/opt/app/bin/run" gives "/opt/app/bin/".
// Only '/' is looked for, and a bare name gives "./".
QString programDirFor(const QString &executablePath) {
    const qsizetype cut = executablePath.lastIndexOf(QLatin1Char('/'));
    if (cut < 0) return QStringLiteral("./");
    return withOneSlash(executablePath.left(cut + 1));
}

// The LUMVARD_PROGRAM_DIR override wins and is created when missing; otherwise the executable's
// folder is used. Returns false when the directory cannot become the working directory or Temp
// cannot be created in it.
bool initProgramDir(const QString &executablePath) {
    const QString overrideDir = qEnvironmentVariable("LUMVARD_PROGRAM_DIR");
    QString dir;
    if (!overrideDir.isEmpty()) {
        dir = withOneSlash(overrideDir);
        QDir().mkpath(dir);
    } else {
        dir = programDirFor(executablePath.isEmpty() ? ownExecutable() : executablePath);
    }
    // A relative directory would point elsewhere once it is the working directory; "./" stays valid.
    if (dir != QLatin1String("./") && QDir::isRelativePath(dir))
        dir = withOneSlash(QDir::cleanPath(QDir::current().absoluteFilePath(dir)));
    // Stored before the directory change, so ProgramDir() reports it even when setCurrent fails.
    programDirValue() = dir;
    if (!QDir::setCurrent(dir)) return false;
    return QDir().mkpath(QStringLiteral("Temp"));
}

QString ProgramDir() {
    return programDirValue();
}

// Stores the text exactly as given, without the trailing-slash handling or the change of working
// directory that initProgramDir does.
void setProgramDir(const QString &dir) {
    programDirValue() = dir;
}

// Each code unit is XORed with its 1-based position modulo 256 and with ScrambleKey, so the unit
// at index 255 uses position 0. ScrambleKey is appended as a final unit. Applying the same XOR
// again gives back the text.
QString scramble(const QString &text) {
    QString out;
    out.reserve(text.size() + 1);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t position = char16_t((i + 1) % 256);
        out += QChar(char16_t(text.at(i).unicode() ^ position ^ ScrambleKey));
    }
    out += QChar(ScrambleKey);
    return out;
}

// Drops the last unit without looking at it, so both an empty text and a single unit give an empty
// result.
QString unscramble(const QString &stored) {
    QString out;
    for (qsizetype i = 0; i + 1 < stored.size(); ++i) {
        const char16_t position = char16_t((i + 1) % 256);
        out += QChar(char16_t(stored.at(i).unicode() ^ position ^ ScrambleKey));
    }
    return out;
}

namespace {

// The settings file in memory: sections of name/value pairs, matched ignoring letter case as the
// registry does. Key paths and names are percent-encoded in the file; values are the hex of their
// UTF-16LE code units, so any character (also the control characters of scrambled text) survives.
struct SettingsFile {
    struct Value {
        QString name;
        QString value;
    };
    struct Section {
        QString key;
        QList<Value> values;
    };
    QList<Section> sections;

    // Strips leading and trailing backslashes so that "\\A\\B\\" and "A\\B" name one section.
    static QString normalKey(const QString &key) {
        QString k = key;
        while (k.startsWith(QLatin1Char('\\')))
            k.remove(0, 1);
        while (k.endsWith(QLatin1Char('\\')))
            k.chop(1);
        return k;
    }
    // The exclude set keeps backslash and space literal. '=', '[' and ']' are encoded, so a name's
    // '=' never splits a line.
    static QByteArray encodeName(const QString &s) { return QUrl::toPercentEncoding(s, "\\ "); }
    static QString decodeName(const QByteArray &s) { return QUrl::fromPercentEncoding(s); }
    // Low byte, then high byte of each code unit, as hex: "A" (0x0041) becomes "4100".
    static QByteArray encodeValue(const QString &v) {
        QByteArray raw;
        raw.reserve(v.size() * 2);
        for (const QChar c : v) {
            raw.append(char(c.unicode() & 0xFF));
            raw.append(char(c.unicode() >> 8));
        }
        return raw.toHex();
    }
    // fromHex would skip bad characters silently, so the length must be a multiple of four (two
    // bytes per unit) and every character a hex digit. An empty value is valid.
    static bool decodeValue(const QByteArray &hex, QString &out) {
        if (hex.size() % 4 != 0) return false;
        for (const char c : hex)
            if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
        const QByteArray raw = QByteArray::fromHex(hex);
        out.clear();
        for (qsizetype i = 0; i + 1 < raw.size(); i += 2)
            out += QChar(char16_t(quint8(raw[i]) | (quint8(raw[i + 1]) << 8)));
        return true;
    }

    // A missing file reads as empty and counts as success. Pairs before any section header, with
    // an empty name or with a bad value are dropped. Repeated names are all kept, and find returns
    // the first of them.
    bool read(const QString &path) {
        sections.clear();
        QFile f(path);
        if (!f.exists()) return true;
        if (!f.open(QIODevice::ReadOnly)) return false;
        qsizetype current = -1; // an index: appending sections may move them
        while (!f.atEnd()) {
            QByteArray line = f.readLine();
            while (line.endsWith('\n') || line.endsWith('\r'))
                line.chop(1);
            if (line.isEmpty() || line.startsWith(';') || line.startsWith('#')) continue;
            if (line.startsWith('[') && line.endsWith(']')) {
                const QString key = normalKey(decodeName(line.mid(1, line.size() - 2)));
                // section() merges a repeated header into the existing section, ignoring letter
                // case.
                section(key);
                current = indexOf(key);
                continue;
            }
            const qsizetype eq = line.indexOf('=');
            QString value;
            if (current >= 0 && eq > 0 && decodeValue(line.mid(eq + 1), value))
                sections[current].values.append(Value{decodeName(line.left(eq)), value});
        }
        return true;
    }

    // The section of the key, created when missing.
    Section &section(const QString &key) {
        const QString k = normalKey(key);
        for (Section &s : sections)
            if (s.key.compare(k, Qt::CaseInsensitive) == 0) return s;
        sections.append(Section{k, {}});
        return sections.last();
    }
    qsizetype indexOf(const QString &key) const {
        const QString k = normalKey(key);
        for (qsizetype i = 0; i < sections.size(); ++i)
            if (sections[i].key.compare(k, Qt::CaseInsensitive) == 0) return i;
        return -1;
    }
    bool hasSection(const QString &key) const { return indexOf(key) >= 0; }
    // The pointer points into sections and stays valid only until the next change to them.
    const Value *find(const QString &key, const QString &name) const {
        const QString k = normalKey(key);
        for (const Section &s : sections) {
            if (s.key.compare(k, Qt::CaseInsensitive) != 0) continue;
            for (const Value &v : s.values)
                if (v.name.compare(name, Qt::CaseInsensitive) == 0) return &v;
        }
        return nullptr;
    }
    // Replaces the first value matching the name, ignoring letter case, and keeps the stored
    // spelling of that name. Otherwise the pair is appended.
    void set(const QString &key, const QString &name, const QString &value) {
        Section &s = section(key);
        for (Value &v : s.values)
            if (v.name.compare(name, Qt::CaseInsensitive) == 0) {
                v.value = value;
                return;
            }
        s.values.append(Value{name, value});
    }

    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file. The permissions are set after commit, so false can also mean the
    // content was written but the permissions were not set.
    bool write(const QString &path, QFile::Permissions permissions) const {
        QSaveFile f(path);
        if (!f.open(QIODevice::WriteOnly)) return false;
        QByteArray out = "; Lumvard settings: [key path], name=hex of UTF-16LE (see docs/config-format.md)\n";
        for (const Section &s : sections) {
            out += '[' + encodeName(s.key) + "]\n";
            for (const Value &v : s.values)
                out += encodeName(v.name) + '=' + encodeValue(v.value) + '\n';
        }
        f.write(out);
        if (!f.commit()) return false;
        return QFile::setPermissions(path, permissions);
    }
};

// Checks the file, or failing that its folder, or failing that the folder's parent, where mkpath
// would have to create it.
bool isMachineWideWritable() {
    const QFileInfo file(SettingsStore::machineWideFile());
    if (file.exists()) return file.isWritable();
    const QFileInfo dir(file.absolutePath());
    if (dir.exists()) return dir.isWritable();
    return QFileInfo(dir.absolutePath()).isWritable();
}

// The server password is in it: root and the lumvard group (the folder's) read it, nobody else.
constexpr QFile::Permissions MachinePermissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
constexpr QFile::Permissions UserPermissions = QFile::ReadOwner | QFile::WriteOwner;

// Read-modify-write of the file under a lock, so two programs saving at once lose nothing.
template <typename Change> bool modify(const QString &path, Change change) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    QLockFile lock(path + QStringLiteral(".lock"));
    if (!lock.tryLock(5000)) return false;
    SettingsFile file;
    if (!file.read(path)) return false;
    if (!change(file)) return true; // nothing to write
    const bool machine = QFileInfo(path).absoluteFilePath() == SettingsStore::machineWideFile();
    return file.write(path, machine ? MachinePermissions : UserPermissions);
}

} // namespace

// The order of choice is LUMVARD_SETTINGS_FILE, then the machine-wide file when writable, else the
// per-user file with the machine-wide file as fallback.
SettingsStore::SettingsStore() {
    const QString overridePath = qEnvironmentVariable("LUMVARD_SETTINGS_FILE");
    if (!overridePath.isEmpty()) {
        m_filePath = overridePath;
    } else if (isMachineWideWritable()) {
        m_filePath = machineWideFile();
    } else {
        m_filePath = perUserFile();
        m_fallbackPath = machineWideFile();
    }
}

// An explicit path gets no fallback file.
SettingsStore::SettingsStore(const QString &filePath)
    : m_filePath(filePath) {}

QString SettingsStore::machineWideFile() {
    return QStringLiteral("/etc/lumvard/settings.ini");
}

QString SettingsStore::perUserFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/lumvard/settings.ini");
}

// The trailing backslash is removed by normalKey, so the key matches a section with or without it.
QString SettingsStore::settingsKeyFor(const QString &dbName) {
    return QStringLiteral("Software\\Tesklo\\") + dbName + QStringLiteral("\\");
}

// Rewrites the file only when the section is new, so opening an existing key leaves the file
// untouched.
bool SettingsStore::openKey(const QString &key) {
    return modify(m_filePath, [&](SettingsFile &file) {
        if (file.hasSection(key)) return false;
        file.section(key);
        return true;
    });
}

// The result of openKey is ignored. A name found in the store's own file wins over the fallback,
// and each read() clears the sections before it loads.
QString SettingsStore::readString(const QString &key, const QString &name) {
    openKey(key); // as the registry's open-or-create; a read-only file still reads
    SettingsFile file;
    if (file.read(m_filePath)) {
        if (const auto *v = file.find(key, name)) return v->value;
    }
    if (!m_fallbackPath.isEmpty() && file.read(m_fallbackPath)) {
        if (const auto *v = file.find(key, name)) return v->value;
    }
    return {};
}

// Always rewrites the file, even when the value is unchanged.
bool SettingsStore::writeString(const QString &key, const QString &name, const QString &value) {
    return modify(m_filePath, [&](SettingsFile &file) {
        file.set(key, name, value);
        return true;
    });
}

QString SettingsStore::readScrambled(const QString &key, const QString &name) {
    return unscramble(readString(key, name));
}

// Reading this back with readScrambled returns value, because unscramble reverses scramble.
bool SettingsStore::writeScrambled(const QString &key, const QString &name, const QString &value) {
    return writeString(key, name, scramble(value));
}

} // namespace lumvard
