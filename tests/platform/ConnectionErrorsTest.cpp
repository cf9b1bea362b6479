/*
 * Checks how raw PostgreSQL driver error text becomes wording an operator can act on. Each case
 * pairs a driver message with fragments the rewritten text must contain, and the first test runs
 * every message through CertificateFailure with a fallback root certificate path. Certificate
 * failures must come out rewritten with no driver words left in them. Any other failure must yield
 * an empty rewrite and pass through ConnectionFailureText unchanged. The second test checks that
 * DefaultRootCertificate follows PGSSLROOTCERT and falls back to the per-user root.crt.
 */
#include "platform/ConnectionErrors.h"

#include <gtest/gtest.h>

using namespace lumvard::platform;

namespace {

struct CertificateTextCase {
    const char *driverText; // as the PostgreSQL driver reports it (Qt's text around libpq's)
    QStringList mustSay;    // empty: not a certificate failure, the text stays as it was
};

// libpq's own wordings across versions, wrapped as QSqlError::text() gives them.
const CertificateTextCase kCertificateTexts[] = {
    {"root certificate file \"/home/desk/.postgresql/root.crt\" does not exist\nEither provide the file or "
     "change sslmode to disable server certificate verification.\nQPSQL: Unable to connect",
     {"根证书文件", "/home/desk/.postgresql/root.crt", "不存在"}},
    {"connection to server at \"db\" (10.0.0.5), port 5432 failed: root certificate file \"/etc/lv/ca.crt\" "
     "does not exist\nEither provide the file, use the system's trusted roots with sslrootcert=system, or "
     "change sslmode to disable server certificate verification. QPSQL: Unable to connect",
     {"/etc/lv/ca.crt", "不存在"}},
    {"could not read root certificate file \"/etc/lv/ca.crt\": no certificate or crl found",
     {"/etc/lv/ca.crt", "无法读取"}},
    {"SSL error: certificate verify failed\nQPSQL: Unable to connect",
     {"不是由本机配置的根证书", "/r/root.crt"}},
    {"connection to server at \"db\" (10.0.0.5), port 5432 failed: SSL error: certificate verify failed: "
     "certificate has expired",
     {"已过期"}},
    {"server certificate for \"db.inn.example\" does not match host name \"10.0.0.5\"\nQPSQL: Unable to "
     "connect",
     {"db.inn.example", "10.0.0.5", "不符"}},
    {"server certificate for \"db.inn.example\" (and 2 other names) does not match host name \"desk\"",
     {"“db.inn.example”", "“desk”", "不符"}},
    {"could not translate host name \"nohost\" to address: Name or service not known\nQPSQL: Unable to "
     "connect",
     {}},
    {"FATAL:  password authentication failed for user \"lv\"\nQPSQL: Unable to connect", {}},
    {"server does not support SSL, but SSL was required", {}},
};

TEST(ConnectionErrors, CertificateFailuresAreSaidInPlainWordsOthersStayAsTheDriverSaysThem) {
    for (const CertificateTextCase &c : kCertificateTexts) {
        const QString driver = QString::fromUtf8(c.driverText);
        // Every expectation below carries the driver text it came from, so a failing case can be
        // told apart from the others.
        SCOPED_TRACE(c.driverText);
        // The "certificate verify failed" message names no file, so its case expects this
        // passed-in path in the text: the wording must point at the root certificate actually in
        // use.
        const QString plain = CertificateFailure(driver, QStringLiteral("/r/root.crt"));
        if (c.mustSay.isEmpty()) {
            EXPECT_TRUE(plain.isEmpty()) << plain.toStdString();
            // A failure that is not about certificates must reach the operator exactly as the
            // driver gave it, and must not be recognised as a certificate failure afterwards.
            EXPECT_EQ(ConnectionFailureText(driver), driver);
            EXPECT_FALSE(SaysCertificateFailure(ConnectionFailureText(driver)));
            continue;
        }
        for (const QString &part : c.mustSay)
            EXPECT_TRUE(plain.contains(part)) << plain.toStdString() << " lacks " << part.toStdString();
        // No driver wording reaches the operator.
        EXPECT_FALSE(plain.contains(QLatin1String("SSL"))) << plain.toStdString();
        EXPECT_FALSE(plain.contains(QLatin1String("QPSQL"))) << plain.toStdString();
        // The rewritten text must still be recognisable, so a caller holding only
        // ConnectionFailureText's result can tell a certificate failure from any other.
        EXPECT_TRUE(SaysCertificateFailure(ConnectionFailureText(driver)));
    }
}

TEST(ConnectionErrors, TheRootCertificateIsWhereLibpqLooksForIt) {
    // The variable is saved first so the test leaves the environment as it found it.
    const QByteArray before = qgetenv("PGSSLROOTCERT");
    qunsetenv("PGSSLROOTCERT");
    EXPECT_TRUE(DefaultRootCertificate().endsWith(QLatin1String("/.postgresql/root.crt")));
    qputenv("PGSSLROOTCERT", "/etc/lv/ca.crt");
    EXPECT_EQ(DefaultRootCertificate(), QStringLiteral("/etc/lv/ca.crt"));
    // qgetenv gives a null array only when the variable is unset, so this restores "unset" apart
    // from "set to empty".
    if (before.isNull())
        qunsetenv("PGSSLROOTCERT");
    else
        qputenv("PGSSLROOTCERT", before);
}

} // namespace
