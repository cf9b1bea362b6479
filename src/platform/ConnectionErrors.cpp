/*
 * Turns a libpq connection error about the server's certificate into a plain message for the
 * operator. Other driver text is left as it is. Each plain message starts with one fixed head,
 * which is also how SaysCertificateFailure recognises such messages later.
 */
#include "platform/ConnectionErrors.h"

#include <QDir>
#include <QRegularExpression>

namespace lumvard::platform {

namespace {

// Every plain message starts with this text, and SaysCertificateFailure matches on it, so changing
// it affects both sides.
QString certificateFailureHead() {
    return QStringLiteral("无法验证服务器的证书:");
}

// Returns the first capture group. A match that captures an empty name counts the same as no
// match, so the caller moves on to the next check.
QString quotedInDriverText(const QString &text, const QString &pattern) {
    const QRegularExpressionMatch m = QRegularExpression(pattern).match(text);
    return m.hasMatch() ? m.captured(1) : QString();
}

} // namespace

QString CertificateFailure(const QString &driverText, const QString &rootCertificate) {
    // libpq: root certificate file "…" does not exist
    if (const QString file = quotedInDriverText(
            driverText, QStringLiteral("root certificate file \"([^\"]*)\" does not exist"));
        !file.isEmpty())
        return certificateFailureHead() +
               QStringLiteral("根证书文件“%1”不存在。请把签发服务器证书的根证书放到这里,"
                              "或把“加密连接”改为不验证证书。")
                   .arg(file);
    if (const QString file = quotedInDriverText(
            driverText, QStringLiteral("could not read root certificate file \"([^\"]*)\""));
        !file.isEmpty())
        return certificateFailureHead() +
               QStringLiteral("根证书文件“%1”无法读取(不是证书文件或没有读取权限)。").arg(file);
    // libpq: server certificate for "name" (and N other names) does not match host name "host"
    const QRegularExpressionMatch name =
        QRegularExpression(
            QStringLiteral("server certificate for \"([^\"]*)\".* does not match host name \"([^\"]*)\""))
            .match(driverText);
    // The check that captures both names comes first. Otherwise the looser "does not match host
    // name" check below would catch it and drop the names.
    if (name.hasMatch())
        return certificateFailureHead() +
               QStringLiteral("证书上的名称“%1”与所连接的服务器名“%2”不符。请用证书上的名称连接服务器。")
                   .arg(name.captured(1), name.captured(2));
    if (driverText.contains(QLatin1String("does not match host name")))
        return certificateFailureHead() + QStringLiteral("证书上的名称与所连接的服务器名不符。");
    // Only expiry is told apart by its own wording. Any other failed check is reported as the root
    // certificate not having signed the server's.
    if (driverText.contains(QLatin1String("certificate verify failed"))) {
        if (driverText.contains(QLatin1String("expired")))
            return certificateFailureHead() + QStringLiteral("服务器的证书已过期。");
        return certificateFailureHead() +
               QStringLiteral("服务器的证书不是由本机配置的根证书“%1”签发的。").arg(rootCertificate);
    }
    return {};
}

// An empty PGSSLROOTCERT counts as unset.
QString DefaultRootCertificate() {
    const QString configured = qEnvironmentVariable("PGSSLROOTCERT");
    if (!configured.isEmpty()) return configured;
    return QDir::homePath() + QStringLiteral("/.postgresql/root.crt");
}

QString ConnectionFailureText(const QString &driverText) {
    const QString plain = CertificateFailure(driverText, DefaultRootCertificate());
    return plain.isEmpty() ? driverText : plain;
}

} // namespace lumvard::platform

namespace lumvard::platform {

bool SaysCertificateFailure(const QString &message) {
    return message.startsWith(certificateFailureHead());
}

} // namespace lumvard::platform
