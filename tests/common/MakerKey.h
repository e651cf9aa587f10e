#pragma once

#include <QByteArray>
#include <QString>

namespace TestSupport {

// The maker's signing key of one test: programs it signs pass the program's
// check of sibling programs once the program's settings name its public key
// (config.makerPublicKey).
class MakerKey {
public:
    MakerKey();

    // Base64 of the 32-byte public key, as the setting holds it.
    QString publicKey() const;
    // Copies `program` to `folder`/`name` with the manifest that says it is
    // `identifier` of the maker's team, and the manifest's signature. The
    // copy's path; empty when it could not be made.
    QString sign(const QString& program, const QString& folder, const QString& name, const QString& identifier) const;

private:
    QByteArray privateKey_;
};

} // namespace TestSupport
