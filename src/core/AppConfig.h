#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

// The values that name the program and tie it to the outside world. The client
// registrations and service addresses are settings of the program's defaults
// domain (keys "config.*"); the values below are only what is used when unset.
namespace AppConfig {

QString appName();        // "Varnok Dossa"
// The program the person starts, and the window program it hands over to;
// the build puts both in one folder.
QString entryProgramName();  // "varnok-dossa"
QString windowProgramName(); // "varnok-dossa-window"
QString dataFolderName(); // "Varnok Tresk"
QString bundleID();       // "com.varnok.tresk"
QString serverAppTag();   // "tresk"
QString urlScheme();      // "varnok-tresk"

QString website(); // scheme and host, no trailing slash
QString googleClientID();
QString googleClientSecret();
QString microsoftClientID();
QString dropboxAppKey();
quint16 signInPort(); // 53682
// The maker's Ed25519 public key, Base64 of its 32 raw bytes, with which the
// manifests of its sibling programs are signed. Empty: no program is taken
// for the maker's.
QString makerPublicKey();

// The identifier this process runs under: bundleID() for the installed program,
// something else for development builds and tests (VARNOK_BUNDLE_ID).
QString runningBundleID();

} // namespace AppConfig

// Where the Google client secret comes from; only AppConfig reads it.
namespace Secrets {
QString googleClientSecret();
}

// An off-screen rendering switch that nothing turns on.
namespace Offscreen {
inline constexpr bool isOn = false;
}
