#pragma once
// What the operator reads when the server cannot be reached: a failed check of the server's
// certificate is said in plain words (which file is missing, whose signature or which name does not
// fit) instead of the driver's text, which names neither the cause nor the remedy.
#include <QString>

namespace lumvard::platform {

// The certificate check's failure described for the operator, or an empty text when driverText is
// not about the server's certificate. rootCertificate: the root file the check uses (named in the
// message when the driver's text does not name it).
QString CertificateFailure(const QString &driverText, const QString &rootCertificate);

// The root certificate libpq checks the server's certificate against: PGSSLROOTCERT, else
// ~/.postgresql/root.crt.
QString DefaultRootCertificate();

// driverText with a certificate failure replaced by its plain description.
QString ConnectionFailureText(const QString &driverText);

// Whether a connection's error text is such a plain description.
bool SaysCertificateFailure(const QString &message);

} // namespace lumvard::platform
