#pragma once
// The system's own error types. Every failure that a window may show to the operator is raised as
// (or derived from) lumvard::Error, whose message is already the text the operator reads. The
// families below let the exception reporter word its report as it does for the platform's own
// database, conversion and file-stream errors.
#include <QString>
#include <stdexcept>

namespace lumvard {

class Error : public std::runtime_error {
public:
    // code: an error code where one exists (a database engine's error number), else 0.
    explicit Error(const QString &message, qint32 code = 0)
        : std::runtime_error(message.toStdString())
        , m_message(message)
        , m_code(code) {}
    const QString &message() const noexcept { return m_message; }
    qint32 code() const noexcept { return m_code; }

private:
    QString m_message;
    qint32 m_code;
};

// The families below derive virtually from Error, so that one error can belong to two of them (a
// dataset's value that does not convert is caught where database errors are, and reported as a
// conversion error) and still be one Error, one std::exception. A class derived from a family
// constructs Error itself.

// A failure reported by the database: its message is the database's own, its engine code the
// engine's own (SQLite's numeric result code, PostgreSQL's five-character SQLSTATE); code() holds
// that code when it is a number.
class DatabaseError : public virtual Error {
public:
    explicit DatabaseError(const QString &message, const QString &engineCode = {})
        : Error(message, engineCode.toInt())
        , m_engineCode(engineCode) {}
    const QString &engineCode() const noexcept { return m_engineCode; }

private:
    QString m_engineCode;
};

// A value that does not convert to the type it is assigned to.
class ConversionError : public virtual Error {
public:
    explicit ConversionError(const QString &message, qint32 code = 0)
        : Error(message, code) {}
};

// A file that cannot be created, opened, read (or whose content is damaged) or written.
class FileError : public Error {
public:
    enum class Kind { Create, Open, Read, Write };
    FileError(Kind kind, const QString &message, qint32 code = 0)
        : Error(message, code)
        , m_kind(kind) {}
    Kind kind() const noexcept { return m_kind; }

private:
    Kind m_kind;
};

} // namespace lumvard
